// The program's HTTP server against a minimal libmicrohttpd server serving the same bytes, in one run:
// GET /metrics over 1, 10 and 100 keep-alive connections, each from an address of its own (as many
// clients are), each sending its next request as soon as the last answer is in.
//   korvelin-bench-http [SECONDS_PER_ROUND [ROUNDS]]
// Prints requests a second and the 99th percentile of the answers' latency for each, the medians of
// the rounds, and their ratios against the goal.
#include "http/HttpServer.h"
#include "http/MetricsText.h"
#include "http/SnapshotBox.h"
#include "util/FreePort.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Both goals are ratios of the program's server to the minimal one from the same run, so they
// don't depend on how fast the machine is: throughput may fall to 0.8 of it, and the 99th
// percentile may rise to 1.5 times it.
constexpr double GoalThroughput = 0.8;
constexpr double GoalP99 = 1.5;
constexpr int ClientThreads = 4;

// One unchanging state serves both sides: the program's server gets the box, and the minimal
// server gets the metrics text made from that box's snapshot.
std::shared_ptr<SnapshotBox> FixedSnapshot() {
    CycleSnapshot s;
    s.State = SensorState::Reading;
    s.Sensor = SnapshotSensor{QStringLiteral("Korvelin"), QStringLiteral("Термометр"), 5824, 1503};
    s.HasReading = true;
    s.Value = 23.5f;
    s.Text = QStringLiteral("23.50");
    s.Time = QStringLiteral("2009-03-05T09:07:03+03:00");
    s.TimeSeconds = 1236233223;
    s.ReadingsTotal = 4711;
    auto box = std::make_shared<SnapshotBox>();
    box->Put(std::make_shared<const CycleSnapshot>(s));
    return box;
}

// The least a libmicrohttpd server does to keep connections alive: one response made at the start,
// queued at the handler's second call.
class MinimalServer {
public:
    MinimalServer(uint16_t port, const std::string& body) {
        // The body is a temporary in main, gone once the constructor returns, so the library must
        // take its own copy. The const_cast only satisfies the C signature.
        response_ = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
        MHD_add_response_header(response_, MHD_HTTP_HEADER_CONTENT_TYPE, MetricsContentType);
        // The response goes in as the handler's cls argument, which lets the static Answer reach
        // it without the object. The limit of 1000 connections is well above the 100 clients of
        // the largest load.
        daemon_ = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, port, nullptr, nullptr, &Answer, response_,
                                   MHD_OPTION_CONNECTION_LIMIT, 1000u, MHD_OPTION_END);
    }
    ~MinimalServer() {
        // The daemon's thread may still be queuing the response, so it has to stop before the
        // response is released.
        MHD_stop_daemon(daemon_);
        MHD_destroy_response(response_);
    }

private:
    static MHD_Result Answer(void* cls, MHD_Connection* connection, const char*, const char*, const char*, const char*,
                             size_t*, void** request) {
        // libmicrohttpd first calls the handler with the headers alone and *request null. Any
        // non-null value marks the request as seen; the connection pointer is simply at hand and
        // is never read back.
        if (!*request) {
            *request = connection;
            return MHD_YES;
        }
        return MHD_queue_response(connection, MHD_HTTP_OK, static_cast<MHD_Response*>(cls));
    }

    MHD_Response* response_;
    MHD_Daemon* daemon_;
};

// One keep-alive connection with a single request outstanding: Sent is when that request left, and
// Received gathers its answer, which may come in several pieces.
struct Client {
    int Fd = -1;
    std::string Received;
    Clock::time_point Sent;
};

// The answer's length once its header is in, or 0 while it is not.
size_t AnswerLength(const std::string& received) {
    const size_t end = received.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    // The length can only be taken from a Content-Length header. If the name is missing, or first
    // turns up in the body, the answer's end can't be found and the run aborts.
    const size_t field = received.find("Content-Length: ");
    if (field == std::string::npos || field > end)
        std::abort();
    // The 4 is the blank line's "\r\n\r\n" and the 16 the length of "Content-Length: ". With the
    // header ending at 120 and a body of 500 bytes, the whole answer is 624.
    return end + 4 + std::strtoul(received.c_str() + field + 16, nullptr, 10);
}

// Clients numbered from `first`, each on 127.0.1.N, driven by one thread until `until`.
void Drive(uint16_t port, int first, int count, Clock::time_point warm, Clock::time_point until,
           std::vector<double>& latencies) {
    const int poller = epoll_create1(0);
    // Sized once and never grown, because epoll keeps pointers to the elements.
    std::vector<Client> clients(count);
    const std::string request = "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < count; ++i) {
        Client& client = clients[i];
        client.Fd = socket(AF_INET, SOCK_STREAM, 0);
        const int on = 1;
        // Without this, Nagle's algorithm could hold back a small request and its delay would
        // count as server latency.
        setsockopt(client.Fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        // With first 25 and i 0 this is 127.0.1.26. The port stays 0, so the system picks one.
        source.sin_addr.s_addr = htonl(0x7f000100u + 1 + first + i);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(client.Fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            connect(client.Fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
            std::perror("connect");
            std::exit(1);
        }
        epoll_event event{EPOLLIN, {.ptr = &client}};
        epoll_ctl(poller, EPOLL_CTL_ADD, client.Fd, &event);
        client.Sent = Clock::now();
        send(client.Fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    epoll_event events[128];
    char buffer[16384];
    while (Clock::now() < until) {
        // The 100 ms limit lets the loop check the deadline even when no answer arrives.
        const int ready = epoll_wait(poller, events, 128, 100);
        for (int e = 0; e < ready; ++e) {
            Client& client = *static_cast<Client*>(events[e].data.ptr);
            const ssize_t got = recv(client.Fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                std::fprintf(stderr, "a connection was closed by the server\n");
                std::exit(1);
            }
            client.Received.append(buffer, static_cast<size_t>(got));
            const size_t length = AnswerLength(client.Received);
            if (length == 0 || client.Received.size() < length)
                continue;
            client.Received.erase(0, length);
            const Clock::time_point now = Clock::now();
            // Requests sent during the warm-up are left out, even if their answers arrive after
            // it.
            if (client.Sent >= warm)
                latencies.push_back(std::chrono::duration<double, std::milli>(now - client.Sent).count());
            client.Sent = now;
            send(client.Fd, request.data(), request.size(), MSG_NOSIGNAL);
        }
    }
    for (Client& client : clients)
        close(client.Fd);
    close(poller);
}

struct Result {
    double PerSecond, P99;
};

Result Load(uint16_t port, int clients, double seconds) {
    const Clock::time_point warm = Clock::now() + std::chrono::milliseconds(200);
    const Clock::time_point until =
        warm + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    const int threads = std::min(clients, ClientThreads);
    std::vector<std::vector<double>> latencies(threads);
    std::vector<std::thread> drivers;
    for (int t = 0, first = 0; t < threads; ++t) {
        // The remainder goes to the first threads: 10 clients on 4 threads make 3, 3, 2 and 2,
        // starting at 0, 3, 6 and 8.
        const int count = clients / threads + (t < clients % threads ? 1 : 0);
        // Each thread fills a vector of its own, so no lock is needed; they are read only after
        // the joins.
        drivers.emplace_back(Drive, port, first, count, warm, until, std::ref(latencies[t]));
        first += count;
    }
    for (std::thread& driver : drivers)
        driver.join();
    std::vector<double> all;
    for (const auto& some : latencies)
        all.insert(all.end(), some.begin(), some.end());
    std::sort(all.begin(), all.end());
    // Each latency stands for one answer, so their number gives the rate. Of 1000 sorted values
    // the percentile is the one at index 990.
    return {all.size() / seconds, all.empty() ? 0 : all[all.size() * 99 / 100]};
}

// Sorts its own copy, leaving the caller's order alone. For an even count it takes the upper of
// the middle two.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::shared_ptr<SnapshotBox> box = FixedSnapshot();
    const uint16_t ourPort = FreePort();
    HttpServer ours({"127.0.0.1", ourPort, false}, {}, box);
    const uint16_t minimalPort = FreePort();
    MinimalServer minimal(minimalPort, MetricsText(*box->Get()));

    std::printf(
        "GET /metrics on keep-alive connections, one address a client; medians of %d rounds of %.1f s\n"
        "goal: throughput at least %.1fx and p99 at most %.1fx of the minimal libmicrohttpd server's\n\n",
        rounds, seconds, GoalThroughput, GoalP99);
    std::printf("%7s | %12s %9s | %12s %9s | %10s %9s | %s\n", "clients", "ours req/s", "p99 ms", "minimal req/s",
                "p99 ms", "throughput", "p99", "goal");
    bool met = true;
    for (const int clients : {1, 10, 100}) {
        std::vector<double> ourRate, ourP99, minimalRate, minimalP99;
        for (int round = 0; round < rounds; ++round) {
            // The servers take turns within each round, so a slow drift of the machine's speed
            // touches both.
            const Result a = Load(ourPort, clients, seconds);
            const Result b = Load(minimalPort, clients, seconds);
            ourRate.push_back(a.PerSecond);
            ourP99.push_back(a.P99);
            minimalRate.push_back(b.PerSecond);
            minimalP99.push_back(b.P99);
        }
        const double rate = Median(ourRate) / Median(minimalRate);
        const double p99 = Median(ourP99) / Median(minimalP99);
        const bool ok = rate >= GoalThroughput && p99 <= GoalP99;
        // One missed client count makes the whole run a miss, and the exit status 1.
        met = met && ok;
        std::printf("%7d | %12.0f %9.3f | %13.0f %9.3f | %9.2fx %8.2fx | %s\n", clients, Median(ourRate),
                    Median(ourP99), Median(minimalRate), Median(minimalP99), rate, p99, ok ? "met" : "MISSED");
    }
    std::printf("\n%s\n", met ? "goal met" : "goal missed");
    return met ? 0 : 1;
}
