#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>

// A periodic timer that behaves like the classic Windows-toolkit timer: Enabled and Interval can be
// set at any time; setting the value already held changes nothing, a real change restarts the
// countdown; the interval is an unsigned 32-bit count of milliseconds, and 0 never ticks.
class Timer : public QObject {
public:
    explicit Timer(QObject* parent = nullptr, bool enabled = true, uint32_t interval = 1000);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    uint32_t Interval() const { return interval_; }
    void SetInterval(uint32_t interval);

    // The next tick a whole interval from now, as after a tick.
    void Restart();

    std::function<void()> OnTimer;

    // The steady-clock millisecond at which the next tick is due; -1 while the timer cannot tick.
    int64_t DueAt() const { return dueAt_; }
    // Ticks when the due time has come; the event loop calls it, tests with a clock of their own too.
    void CheckDue();

private:
    void Arm();

    bool enabled_;
    uint32_t interval_;
    int64_t dueAt_ = -1;
    QTimer wake_;
};
