/*
 * Keeps the number of live connections within a total and a share per address by choosing which
 * waiting ones to drop. Opened and Expire only mark a connection and add its socket to `drop`; the
 * entry stays in the list until the caller passes its pointer to Closed. held_ counts the entries
 * not marked, so each marking lowers it at once.
 */
#include "http/ConnectionSlots.h"

#include <algorithm>
#include <map>
#include <string_view>

ConnectionSlots::ConnectionSlots(std::size_t total, std::size_t perAddress, Clock::duration headerDeadline)
    : total_(total), perAddress_(perAddress), headerDeadline_(headerDeadline) {}

ConnectionSlots::Connection* ConnectionSlots::Opened(int socket, std::string address, Clock::time_point now,
                                                     std::vector<int>& drop) {
    // A list never moves its elements, so the pointer returned stays good until Closed erases the
    // entry.
    Connection& opened = connections_.emplace_back(Connection{socket, std::move(address), now});
    ++held_;
    const auto sameAddress = [&](const Connection& c) { return !c.Dropped && c.Address == opened.Address; };
    if (static_cast<std::size_t>(std::count_if(connections_.begin(), connections_.end(), sameAddress)) > perAddress_)
        DropOldestUnfinished(&opened.Address, drop);
    // Tested after the address's share, since a drop there has already freed a slot and may make a
    // second one needless.
    if (held_ > total_)
        DropOldestUnfinished(BusiestAddress(), drop);
    return &opened;
}

void ConnectionSlots::HeaderArrived(Connection* connection) { connection->Unfinished = false; }

void ConnectionSlots::Answered(Connection* connection, Clock::time_point now) {
    connection->Unfinished = true;
    connection->Since = now;
}

void ConnectionSlots::Closed(Connection* connection) {
    // A dropped connection gave its slot back when it was marked; counting it again would let
    // held_ fall too low.
    if (!connection->Dropped)
        --held_;
    connections_.remove_if([&](const Connection& c) { return &c == connection; });
}

std::optional<ConnectionSlots::Clock::time_point> ConnectionSlots::Expire(Clock::time_point now,
                                                                          std::vector<int>& drop) {
    std::optional<Clock::time_point> next;
    for (Connection& c : connections_) {
        if (c.Dropped || !c.Unfinished)
            continue;
        const Clock::time_point late = c.Since + headerDeadline_;
        // With a deadline of 10 s, a wait begun at second 100 is dropped at 110; at 109 it yields
        // 110 as the next time.
        if (late <= now) {
            c.Dropped = true;
            --held_;
            drop.push_back(c.Socket);
        } else if (!next || late < *next) {
            next = late;
        }
    }
    return next;
}

// Of the addresses with a connection waiting, the one holding the most: when all slots are taken,
// a client that keeps reopening from many addresses loses its own, not a scrape that came in between.
const std::string* ConnectionSlots::BusiestAddress() const {
    std::map<std::string_view, std::size_t> held;
    for (const Connection& c : connections_)
        if (!c.Dropped)
            ++held[c.Address];
    const std::string* busiest = nullptr;
    std::size_t most = 0;
    for (const Connection& c : connections_) {
        if (c.Dropped || !c.Unfinished)
            continue;
        // Connections being answered count too, though an address with nothing waiting is passed
        // over.
        const std::size_t count = held[c.Address];
        if (count > most) {
            most = count;
            busiest = &c.Address;
        }
    }
    return busiest;
}

// The new connection is the newest of all, so it is the one dropped only when no other waits.
void ConnectionSlots::DropOldestUnfinished(const std::string* address, std::vector<int>& drop) {
    Connection* oldest = nullptr;
    for (Connection& c : connections_) {
        if (c.Dropped || !c.Unfinished || (address && c.Address != *address))
            continue;
        // Since restarts with each answer, so this finds the longest wait, not the earliest
        // opening.
        if (!oldest || c.Since < oldest->Since)
            oldest = &c;
    }
    if (!oldest)
        return;
    oldest->Dropped = true;
    --held_;
    drop.push_back(oldest->Socket);
}
