#include "http/HttpServer.h"

#include "http/ConnectionSlots.h"
#include "http/HistorySpan.h"
#include "http/HostCheck.h"
#include "http/ListeningSocket.h"
#include "http/MetricsText.h"
#include "http/ReadingJson.h"
#include "http/SnapshotBox.h"
#include "os/Log.h"

#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Enough for a hundred clients kept alive, few enough that a flood from one address leaves room;
// past these the oldest connection still waiting for its request goes (see ConnectionSlots).
constexpr unsigned TotalConnections = 128;
constexpr unsigned ConnectionsPerAddress = 4;
// libmicrohttpd's own cap only guards against a burst of accepts before the drops take effect: at it
// libmicrohttpd stops accepting, and a scrape would wait in the queue.
constexpr unsigned AcceptedConnections = 2 * TotalConnections;
constexpr auto HeaderDeadline = std::chrono::seconds(5);
// A connection being answered that stops reading it; the header has its deadline above.
constexpr unsigned IdleSeconds = 10;
// A request line and headers larger than this are refused: a scraper or a browser sends about 1 KiB.
constexpr size_t ConnectionMemory = 16 * 1024;

const char* const PagePolicy =
    "default-src 'none'; script-src 'self'; connect-src 'self'; style-src 'self'; img-src 'self'; "
    "frame-ancestors 'none'";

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

MHD_Response* MakeResponse(const Answer& answer, bool onlyGetAndHead) {
    MHD_Response* response = MHD_create_response_from_buffer(answer.Body.size(), const_cast<char*>(answer.Body.data()),
                                                             MHD_RESPMEM_MUST_COPY);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.Type);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(response, "Content-Security-Policy", PagePolicy);
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    if (onlyGetAndHead)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    return response;
}

MHD_Result Reply(MHD_Connection* connection, const Answer& answer, bool onlyGetAndHead) {
    MHD_Response* response = MakeResponse(answer, onlyGetAndHead);
    const MHD_Result queued = MHD_queue_response(connection, answer.Status, response);
    MHD_destroy_response(response);
    return queued;
}

// The metrics of the snapshot last scraped, made into an answer once: scrapes are most of what is
// asked, and until the next reading every one is answered with the same bytes. libmicrohttpd counts
// the connections an answer is queued on, so one replaced while it is sent lives until it is sent.
// Only the server's thread touches it.
class MetricsAnswer {
public:
    MetricsAnswer() = default;
    MetricsAnswer(const MetricsAnswer&) = delete;
    MetricsAnswer& operator=(const MetricsAnswer&) = delete;
    ~MetricsAnswer() {
        if (response_)
            MHD_destroy_response(response_);
    }

    MHD_Result Queue(MHD_Connection* connection, const std::shared_ptr<const CycleSnapshot>& snapshot) {
        if (snapshot != of_) {
            if (response_)
                MHD_destroy_response(response_);
            response_ = MakeResponse({MHD_HTTP_OK, MetricsText(*snapshot), MetricsContentType}, false);
            of_ = snapshot;
        }
        return MHD_queue_response(connection, MHD_HTTP_OK, response_);
    }

private:
    std::shared_ptr<const CycleSnapshot> of_;
    MHD_Response* response_ = nullptr;
};

}  // namespace

struct HttpServer::Served {
    std::shared_ptr<const SnapshotBox> Box;
    AnsweredHosts Hosts;
    std::string Html, Script, SpanScript, Style, Icon;
    ConnectionSlots Slots{TotalConnections, ConnectionsPerAddress, HeaderDeadline};
    MetricsAnswer Metrics;
};

namespace {

Answer History(MHD_Connection* connection, const CycleSnapshot& snapshot, const SnapshotBox& box) {
    const char* from = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "from");
    const char* to = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "to");
    if (from || to) {
        const std::optional<HistorySpan> span = HistorySpanOf(from, to);
        if (!span)
            return {MHD_HTTP_BAD_REQUEST, "from= and to= take seconds since 1970\n"};
        return {MHD_HTTP_OK, HistorySpanJson(snapshot, box.File().get(), *span).toStdString(), "application/json"};
    }
    const std::optional<uint64_t> after =
        HistoryAfter(MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "after"));
    if (!after)
        return {MHD_HTTP_BAD_REQUEST, "after= takes the number of a point\n"};
    return {MHD_HTTP_OK, HistoryJson(snapshot, *after).toStdString(), "application/json"};
}

Answer Route(MHD_Connection* connection, const std::string& url, const CycleSnapshot& snapshot,
             const HttpServer::Served& page) {
    if (url == "/api/reading")
        return {MHD_HTTP_OK, ReadingJson(snapshot).toStdString(), "application/json"};
    if (url == "/api/history")
        return History(connection, snapshot, *page.Box);
    if (url == "/")
        return {MHD_HTTP_OK, page.Html, "text/html; charset=utf-8"};
    if (url == "/app.js")
        return {MHD_HTTP_OK, page.Script, "text/javascript; charset=utf-8"};
    if (url == "/spans.js")
        return {MHD_HTTP_OK, page.SpanScript, "text/javascript; charset=utf-8"};
    if (url == "/app.css")
        return {MHD_HTTP_OK, page.Style, "text/css; charset=utf-8"};
    if (url == "/favicon.ico")
        return {MHD_HTTP_OK, page.Icon, "image/png"};
    return {MHD_HTTP_NOT_FOUND, "not found\n"};
}

// A path with an encoded NUL ("/metrics%00") would reach Route cut short at it and be answered as
// the shorter path; it is left empty instead, which no request line can give, and refused.
size_t Unescape(void*, MHD_Connection*, char* text) {
    const size_t length = MHD_http_unescape(text);
    if (std::strlen(text) == length)
        return length;
    *text = '\0';
    return 0;
}

ConnectionSlots::Connection* SlotOf(MHD_Connection* connection) {
    return static_cast<ConnectionSlots::Connection*>(
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT)->socket_context);
}

bool CarriesBody(MHD_Connection* connection) {
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    return (length && std::strcmp(length, "0") != 0) ||
           MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
}

// The first call comes with the header. An answer queued then is sent before the request is read
// whole, and libmicrohttpd closes the connection after it; queued at the second call it keeps the
// connection alive. No request needs a body: one that comes with a body is answered at once, the body
// unread, and its connection closes.
MHD_Result Respond(void* cls, MHD_Connection* connection, const char* url, const char* method, const char*, const char*,
                   size_t*, void** request) {
    auto& served = *static_cast<HttpServer::Served*>(cls);
    if (!*request) {
        ConnectionSlots::HeaderArrived(SlotOf(connection));
        *request = connection;
        if (!CarriesBody(connection))
            return MHD_YES;
    }
    const char* host = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    if (!HostAnswered(host ? std::optional<std::string_view>(host) : std::nullopt, served.Hosts))
        return Reply(connection, {MHD_HTTP_MISDIRECTED_REQUEST, "not a host this server answers for\n"}, false);
    if (*url == '\0')
        return Reply(connection, {MHD_HTTP_BAD_REQUEST, "a path with a NUL in it\n"}, false);
    if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 && std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
        return Reply(connection, {MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n"}, true);
    const std::shared_ptr<const CycleSnapshot> snapshot = served.Box->Get();
    if (std::strcmp(url, "/metrics") == 0)
        return served.Metrics.Queue(connection, snapshot);
    return Reply(connection, Route(connection, url, *snapshot, served), false);
}

std::string AddressOf(MHD_Connection* connection) {
    const sockaddr* address = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)->client_addr;
    if (address->sa_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(*address).sin6_addr;
        return {reinterpret_cast<const char*>(&in6), sizeof in6};
    }
    const auto& in4 = reinterpret_cast<const sockaddr_in&>(*address).sin_addr;
    return {reinterpret_cast<const char*>(&in4), sizeof in4};
}

// A connection is dropped by shutting its socket down, never by closing it: libmicrohttpd still owns
// the descriptor, reads the end of the stream on its next turn and closes the connection as one the
// client ended. libmicrohttpd runs on the server's thread alone, so no descriptor is closed meanwhile.
void Drop(const std::vector<int>& sockets) {
    for (const int socket : sockets)
        shutdown(socket, SHUT_RDWR);
}

void Notify(void* cls, MHD_Connection* connection, void** slot, MHD_ConnectionNotificationCode code) {
    auto& held = *static_cast<ConnectionSlots*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        held.Closed(static_cast<ConnectionSlots::Connection*>(*slot));
        return;
    }
    const int socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
    std::vector<int> drop;
    *slot = held.Opened(socket, AddressOf(connection), ConnectionSlots::Clock::now(), drop);
    Drop(drop);
}

void Completed(void*, MHD_Connection* connection, void**, MHD_RequestTerminationCode) {
    ConnectionSlots::Answered(SlotOf(connection), ConnectionSlots::Clock::now());
}

}  // namespace

HttpServer::HttpServer(const ListenAddress& address, const std::vector<std::string>& hosts,
                       std::shared_ptr<const SnapshotBox> box)
    : served_(std::make_unique<Served>()) {
    Q_INIT_RESOURCE(page);
    served_->Box = std::move(box);
    served_->Hosts = MachineHosts(address, hosts);
    served_->Html = Resource(":/page/index.html");
    served_->Script = Resource(":/page/app.js");
    served_->SpanScript = Resource(":/page/spans.js");
    served_->Style = Resource(":/page/app.css");
    served_->Icon = Resource(":/page/favicon.ico");
    const int fd = ListeningSocket(address, failure_);
    if (fd < 0) {
        failure_ = "cannot listen: " + failure_;
        return;
    }
    const unsigned flags = MHD_USE_EPOLL | (address.Ipv6 ? MHD_USE_IPv6 : 0);
    daemon_ = MHD_start_daemon(flags, address.Port, nullptr, nullptr, &Respond, served_.get(), MHD_OPTION_LISTEN_SOCKET,
                               fd, MHD_OPTION_CONNECTION_LIMIT, AcceptedConnections, MHD_OPTION_CONNECTION_TIMEOUT,
                               IdleSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT, ConnectionMemory,
                               MHD_OPTION_NOTIFY_CONNECTION, &Notify, &served_->Slots, MHD_OPTION_NOTIFY_COMPLETED,
                               &Completed, nullptr, MHD_OPTION_UNESCAPE_CALLBACK, &Unescape, nullptr, MHD_OPTION_END);
    if (!daemon_) {
        close(fd);
        failure_ = "the server did not start";
        return;
    }
    stop_ = FileDescriptor(eventfd(0, EFD_CLOEXEC));
    thread_ = std::thread(&HttpServer::Serve, this);
}

HttpServer::~HttpServer() {
    if (!daemon_)
        return;
    const uint64_t one = 1;
    if (write(stop_.Get(), &one, sizeof one) != sizeof one)
        Log::Failure("HTTP: the server's thread could not be told to stop");
    thread_.join();
    MHD_stop_daemon(daemon_);
}

// libmicrohttpd's turns on a thread of our own rather than its own: between turns the headers that
// are late are dropped, and the wait lasts until the next one will be.
void HttpServer::Serve() {
    pollfd events[] = {{MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD)->epoll_fd, POLLIN, 0},
                       {stop_.Get(), POLLIN, 0}};
    std::vector<int> drop;
    for (;;) {
        MHD_run(daemon_);
        const auto now = ConnectionSlots::Clock::now();
        drop.clear();
        const auto nextLate = served_->Slots.Expire(now, drop);
        Drop(drop);
        int wait = -1;
        MHD_UNSIGNED_LONG_LONG timeout = 0;
        if (!drop.empty())
            wait = 0;
        else if (MHD_get_timeout(daemon_, &timeout) == MHD_YES)
            wait = static_cast<int>(std::min<MHD_UNSIGNED_LONG_LONG>(timeout, 60'000));
        if (nextLate && wait != 0) {
            const auto untilLate = std::chrono::ceil<std::chrono::milliseconds>(*nextLate - now).count();
            wait = wait < 0 ? static_cast<int>(untilLate) : std::min(wait, static_cast<int>(untilLate));
        }
        if (poll(events, 2, wait) < 0 && errno != EINTR)
            Log::Failure(std::string("HTTP: waiting for clients failed: ") + std::strerror(errno));
        if (events[1].revents)
            return;
    }
}
