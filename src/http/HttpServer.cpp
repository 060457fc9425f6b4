#include "http/HttpServer.h"

#include "http/ListeningSocket.h"
#include "http/MetricsText.h"
#include "http/ReadingJson.h"
#include "http/SnapshotBox.h"
#include "os/Log.h"

#include <microhttpd.h>
#include <unistd.h>

#include <QFile>
#include <cstring>

namespace {

// Enough for every client this program has, few enough that a flood from one address leaves room.
constexpr unsigned TotalConnections = 32;
constexpr unsigned ConnectionsPerAddress = 4;
constexpr unsigned IdleSeconds = 10;
// A request line and headers larger than this are refused: a scraper or a browser sends about 1 KiB.
constexpr size_t ConnectionMemory = 16 * 1024;

const char* const PagePolicy =
    "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'self'; img-src 'self'";

std::string Resource(const char* name) {
    QFile file(QString::fromLatin1(name));
    file.open(QIODevice::ReadOnly);
    return file.readAll().toStdString();
}

struct Answer {
    unsigned Status = MHD_HTTP_OK;
    std::string Body;
    const char* Type = "text/plain; charset=utf-8";
};

}  // namespace

struct HttpServer::Served {
    std::shared_ptr<const SnapshotBox> Box;
    std::string Html, Script, Style;
};

namespace {

Answer Route(const std::string& url, const CycleSnapshot& snapshot, const HttpServer::Served& page) {
    if (url == "/metrics")
        return {MHD_HTTP_OK, MetricsText(snapshot), MetricsContentType};
    if (url == "/api/reading")
        return {MHD_HTTP_OK, ReadingJson(snapshot).toStdString(), "application/json"};
    if (url == "/api/history")
        return {MHD_HTTP_OK, HistoryJson(snapshot).toStdString(), "application/json"};
    if (url == "/")
        return {MHD_HTTP_OK, page.Html, "text/html; charset=utf-8"};
    if (url == "/app.js")
        return {MHD_HTTP_OK, page.Script, "text/javascript; charset=utf-8"};
    if (url == "/app.css")
        return {MHD_HTTP_OK, page.Style, "text/css; charset=utf-8"};
    return {MHD_HTTP_NOT_FOUND, "not found\n"};
}

MHD_Result Reply(MHD_Connection* connection, const Answer& answer, bool onlyGetAndHead) {
    MHD_Response* response = MHD_create_response_from_buffer(answer.Body.size(), const_cast<char*>(answer.Body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.Type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Content-Security-Policy", PagePolicy);
    if (onlyGetAndHead)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    const MHD_Result queued = MHD_queue_response(connection, answer.Status, response);
    MHD_destroy_response(response);
    return queued;
}

// Every request is answered at its first call, before any body it may carry: no request needs one.
MHD_Result Respond(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*, const char*,
                   size_t*, void**) {
    const auto& served = *static_cast<const HttpServer::Served*>(cls);
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return Reply(connection, {MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n"}, true);
    const std::shared_ptr<const CycleSnapshot> snapshot = served.Box->Get();
    return Reply(connection, Route(url, *snapshot, served), false);
}

}  // namespace

HttpServer::HttpServer(const ListenAddress& address, std::shared_ptr<const SnapshotBox> box)
    : served_(std::make_unique<Served>()) {
    Q_INIT_RESOURCE(page);
    *served_ = {std::move(box), Resource(":/page/index.html"), Resource(":/page/app.js"), Resource(":/page/app.css")};
    std::string error;
    const int fd = ListeningSocket(address, error);
    if (fd < 0) {
        Log::Failure("HTTP " + address.Text() + ": cannot listen: " + error + "; nothing is served");
        return;
    }
    const unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD | (address.Ipv6 ? MHD_USE_IPv6 : 0);
    daemon_ = MHD_start_daemon(flags, address.Port, nullptr, nullptr, &Respond, served_.get(), MHD_OPTION_LISTEN_SOCKET,
                               fd, MHD_OPTION_CONNECTION_LIMIT, TotalConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
                               ConnectionsPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, IdleSeconds,
                               MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory, MHD_OPTION_END);
    if (!daemon_) {
        close(fd);
        Log::Failure("HTTP " + address.Text() + ": the server did not start; nothing is served");
    }
}

HttpServer::~HttpServer() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
}
