#pragma once

#include "http/HttpSettings.h"
#include "os/RetrySchedule.h"

#include <QTimer>
#include <memory>
#include <string>
#include <vector>

class HttpServer;
class SnapshotBox;

// The HTTP server kept trying while it cannot serve: an address the network gives the machine only
// later, or a port another program holds at the start, is served once it can be, after 1 s, 2 s,
// ... then every minute. Each new reason is one line on stderr, and serving after it is one more.
// Tried again from the event loop of the thread that makes it.
class RetriedServer {
public:
    RetriedServer(const ListenAddress& address, std::vector<std::string> hosts, std::shared_ptr<const SnapshotBox> box);
    ~RetriedServer();

private:
    void Start();

    ListenAddress address_;
    std::vector<std::string> hosts_;
    std::shared_ptr<const SnapshotBox> box_;
    std::unique_ptr<HttpServer> server_;
    RetrySchedule schedule_;
    std::string told_;  // the last reason for not serving written to stderr
    QTimer retry_;
};
