#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

// The server's own account of its connections, so that slow or many clients never shut out a
// scrape. A connection is unfinished while it waits for a request's header: from its opening, and
// again after each answer while it is kept alive. An unfinished one gets a deadline for the whole
// header, however slowly it trickles in; and when the connections of one address are more than its
// share, its oldest unfinished one goes, and when all of them are, the oldest unfinished one of the
// address holding the most, rather than the new one (which goes only when every other is being
// answered). What goes is told as the socket to drop.
class ConnectionSlots {
public:
    using Clock = std::chrono::steady_clock;
    struct Connection {
        int Socket;
        std::string Address;
        Clock::time_point Since;
        bool Unfinished = true;
        bool Dropped = false;
    };

    ConnectionSlots(std::size_t total, std::size_t perAddress, Clock::duration headerDeadline);

    // `address` tells one client from another (its bytes, as long as its family has).
    Connection* Opened(int socket, std::string address, Clock::time_point now, std::vector<int>& drop);
    static void HeaderArrived(Connection* connection);
    static void Answered(Connection* connection, Clock::time_point now);
    void Closed(Connection* connection);

    // Drops those whose header is late; tells when the next one will be, if one waits.
    std::optional<Clock::time_point> Expire(Clock::time_point now, std::vector<int>& drop);

private:
    const std::string* BusiestAddress() const;
    void DropOldestUnfinished(const std::string* address, std::vector<int>& drop);

    std::size_t total_, perAddress_;
    Clock::duration headerDeadline_;
    std::list<Connection> connections_;
    std::size_t held_ = 0;
};
