/*
 * Pins the waits that successive calls of RetrySchedule::Next give: seconds that double up to a
 * cap of 60, and start again at 1 after Succeeded.
 */
#include "os/RetrySchedule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

std::vector<std::chrono::seconds> Waits(RetrySchedule& schedule, int count) {
    std::vector<std::chrono::seconds> waits;
    for (int i = 0; i < count; ++i)
        waits.push_back(schedule.Next());
    return waits;
}

TEST(RetrySchedule, DoublesFromOneSecondUpToAMinuteAndStaysThere) {
    RetrySchedule schedule;
    EXPECT_EQ(Waits(schedule, 9), (std::vector{1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s}));
}

TEST(RetrySchedule, StartsAgainFromOneSecondAfterASuccess) {
    RetrySchedule schedule;
    // Seven calls use up 1, 2, 4, 8, 16, 32 and 60, so the reset starts from the cap.
    Waits(schedule, 7);
    schedule.Succeeded();
    EXPECT_EQ(Waits(schedule, 3), (std::vector{1s, 2s, 4s}));
}

}  // namespace
