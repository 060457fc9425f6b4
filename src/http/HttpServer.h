#pragma once

#include "http/HttpSettings.h"
#include "os/FileDescriptor.h"

#include <memory>
#include <thread>

struct MHD_Daemon;
class SnapshotBox;

// The metrics, the reading, the history and the page over HTTP, answered by libmicrohttpd on a thread
// of its own from the snapshot in the box. GET and HEAD only, connections kept alive. Few connections
// in all and fewer from one address, a deadline for a request's header, an idle timeout and a small
// request size, so that slow or many clients leave the others answered. A port that cannot be
// listened on is one line on stderr, and nothing is served.
class HttpServer {
public:
    HttpServer(const ListenAddress& address, std::shared_ptr<const SnapshotBox> box);
    ~HttpServer();

    struct Served;  // what the server's thread reads: the box, and the page read once at the start

private:
    void Serve();

    std::unique_ptr<Served> served_;
    MHD_Daemon* daemon_ = nullptr;
    FileDescriptor stop_;
    std::thread thread_;
};
