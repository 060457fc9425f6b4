#pragma once

#include "http/HttpSettings.h"
#include "os/FileDescriptor.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

struct MHD_Daemon;
class SnapshotBox;

// The metrics, the reading, the history and the page over HTTP, answered by libmicrohttpd on a thread
// of its own from the snapshot in the box. GET and HEAD only, and only to requests meant for this
// machine (HostAnswered), the user's `hosts` counted in; connections kept alive. Few connections in all
// and fewer from one address, a deadline for a request's header, an idle timeout and a small request
// size, so that slow or many clients leave the others answered.
class HttpServer {
public:
    HttpServer(const ListenAddress& address, const std::vector<std::string>& hosts,
               std::shared_ptr<const SnapshotBox> box);
    ~HttpServer();

    // Why nothing is served ("cannot listen: Address already in use"), or empty while it is.
    const std::string& Failure() const { return failure_; }

    struct Served;  // what the server's thread reads: the box, and the page read once at the start

private:
    void Serve();

    std::unique_ptr<Served> served_;
    MHD_Daemon* daemon_ = nullptr;
    std::string failure_;
    FileDescriptor stop_;
    std::thread thread_;
};
