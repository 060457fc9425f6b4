#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP as a call on the event loop. A signal handler may do next to nothing safely, so
// it only writes the signal's number into a pipe that the loop watches. One at a time in a process;
// the signals' default actions come back when it is destroyed.
class StopSignals : public QObject {
public:
    explicit StopSignals(std::function<void(int signal)> onStop);
    ~StopSignals() override;

private:
    std::function<void(int)> onStop_;
    QSocketNotifier* notifier_;
};
