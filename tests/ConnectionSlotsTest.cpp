#include "http/ConnectionSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ConnectionSlots::Clock;

const Clock::time_point Start{};

// Two slots in all, two from one address, and a header deadline of 5 s.
struct Slots {
    ConnectionSlots slots{2, 2, 5s};
    std::vector<int> dropped;
    ConnectionSlots::Connection* Open(int socket, const char* address, Clock::duration at) {
        return slots.Opened(socket, address, Start + at, dropped);
    }
};

TEST(ConnectionSlots, TheOldestUnfinishedGoesWhenTheSlotsAreFull) {
    struct Case {
        const char* what;
        bool firstAnswering, secondAnswering;
        std::vector<int> dropped;
    } cases[] = {
        {"both waiting: the oldest", false, false, {1}},
        {"the oldest being answered: the next", true, false, {2}},
        {"both being answered: the new one", true, true, {3}},
    };
    for (const Case& c : cases) {
        Slots s;
        ConnectionSlots::Connection* first = s.Open(1, "a", 0s);
        ConnectionSlots::Connection* second = s.Open(2, "b", 1s);
        if (c.firstAnswering)
            ConnectionSlots::HeaderArrived(first);
        if (c.secondAnswering)
            ConnectionSlots::HeaderArrived(second);
        s.Open(3, "c", 2s);
        EXPECT_EQ(s.dropped, c.dropped) << c.what;
    }
}

TEST(ConnectionSlots, OneAddressOverItsShareLosesItsOwnOldestOnly) {
    ConnectionSlots slots{10, 2, 5s};
    std::vector<int> dropped;
    slots.Opened(1, "a", Start, dropped);
    slots.Opened(2, "b", Start + 1s, dropped);
    slots.Opened(3, "b", Start + 2s, dropped);
    slots.Opened(4, "b", Start + 3s, dropped);
    EXPECT_EQ(dropped, std::vector<int>{2});
}

// A flood from many addresses that reopens whatever is dropped: once every slot is taken, each new
// connection of it pushes out one of the flood's own, and the one a scrape opened in between stays.
TEST(ConnectionSlots, WhenAllSlotsAreTakenTheAddressHoldingTheMostLosesItsOldest) {
    ConnectionSlots slots{8, 4, 5s};
    std::vector<int> dropped;
    int socket = 0;
    const auto open = [&](const std::string& address) {
        ++socket;
        slots.Opened(socket, address, Start + std::chrono::milliseconds(socket), dropped);
    };
    open("flood1");
    open("flood1");
    open("flood2");
    open("flood2");
    open("scrape");
    open("flood3");
    open("flood3");
    open("flood3");
    EXPECT_TRUE(dropped.empty());
    for (int i = 0; i < 100; ++i)
        open("flood" + std::to_string(i % 3 + 1));
    EXPECT_EQ(std::count(dropped.begin(), dropped.end(), 5), 0);
    EXPECT_EQ(dropped.size(), 100u);
}

TEST(ConnectionSlots, AHeaderIsLateFiveSecondsAfterTheOpeningOrTheLastAnswer) {
    Slots s;
    ConnectionSlots::Connection* trickling = s.Open(1, "a", 0s);
    ConnectionSlots::Connection* kept = s.Open(2, "b", 0s);
    ConnectionSlots::HeaderArrived(kept);
    ConnectionSlots::Answered(kept, Start + 3s);
    EXPECT_EQ(s.slots.Expire(Start + 4s, s.dropped), Start + 5s);
    EXPECT_TRUE(s.dropped.empty());
    EXPECT_EQ(s.slots.Expire(Start + 5s, s.dropped), Start + 8s);
    EXPECT_EQ(s.dropped, std::vector<int>{1});
    // Dropped, it leaves its slot at once: a new connection takes it without a drop.
    s.dropped.clear();
    s.Open(3, "c", 6s);
    EXPECT_TRUE(s.dropped.empty());
    s.slots.Closed(trickling);
    EXPECT_EQ(s.slots.Expire(Start + 8s, s.dropped), Start + 11s);
    EXPECT_EQ(s.dropped, std::vector<int>{2});
}

TEST(ConnectionSlots, AClosedConnectionFreesItsSlot) {
    Slots s;
    s.Open(1, "a", 0s);
    s.slots.Closed(s.Open(2, "b", 1s));
    s.Open(3, "c", 2s);
    EXPECT_TRUE(s.dropped.empty());
}

}  // namespace
