/*
 * Builds an HttpServer at once and reads its Failure(): an empty text keeps the server, anything
 * else drops it and arms a single-shot timer that runs the same step again.
 */
#include "http/RetriedServer.h"

#include "http/HttpServer.h"
#include "os/Log.h"

RetriedServer::RetriedServer(const ListenAddress& address, std::vector<std::string> hosts,
                             std::shared_ptr<const SnapshotBox> box)
    : address_(address), hosts_(std::move(hosts)), box_(std::move(box)) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { Start(); });
    Start();
}

// Defined here because the header only declares HttpServer, which unique_ptr must see whole to
// delete.
RetriedServer::~RetriedServer() = default;

void RetriedServer::Start() {
    server_ = std::make_unique<HttpServer>(address_, hosts_, box_);
    const std::string& failure = server_->Failure();
    if (failure.empty()) {
        if (!told_.empty())
            Log::Change("HTTP " + address_.Text() + ": serving");
        return;
    }
    if (failure != told_)
        Log::Warning("HTTP " + address_.Text() + ": " + failure + "; retrying");
    // Copied before the reset, since failure may refer to a string inside the server.
    told_ = failure;
    server_.reset();
    retry_.start(schedule_.Next());
}
