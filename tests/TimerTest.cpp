/*
 * Checks at which moments a Timer ticks. The fixture installs a clock that stands still until
 * moved, and TicksAt() sets it and calls CheckDue() by hand, so most of the cases wait for no real
 * time. The rule under test is that a real change of interval or enabled state starts the
 * countdown afresh, while setting the value already held leaves it running. The last test does
 * without the fixture and lets the event loop drive the timer.
 */
#include "mock/FixedClock.h"

#include "os/Timer.h"

#include <gtest/gtest.h>
#include <QTest>
#include <functional>
#include <limits>

namespace {

// A timer running from moment 0 on a clock the test moves; ticks are counted.
class TimerTest : public ::testing::Test {
protected:
    TimerTest() {
        // The clock has to be in place before the timer is made, so that the first period counts
        // from `started`.
        Clock::Install(&clock);
        timer = std::make_unique<Timer>(nullptr, true, 1000);
        timer->OnTimer = [this] { ++ticks; };
    }
    // This body runs before the members are destroyed, so the global clock pointer is cleared
    // while `clock` still exists.
    ~TimerTest() override { Clock::Install(nullptr); }

    // Moves the clock to the given moment and lets the timer tick if it is due; returns whether it did.
    bool TicksAt(int64_t ms) {
        const int before = ticks;
        // The moment is absolute, counted from `started`, and does not add to the one before.
        clock.Steady = started + ms;
        timer->CheckDue();
        return ticks > before;
    }

    FixedClock clock;
    // Must stay below `clock`: members are initialised in the order they are declared, and this
    // one reads it.
    const int64_t started = clock.Steady;
    std::unique_ptr<Timer> timer;
    int ticks = 0;
};

TEST_F(TimerTest, TicksOncePerPeriod) {
    EXPECT_FALSE(TicksAt(999));
    EXPECT_TRUE(TicksAt(1000));
    EXPECT_FALSE(TicksAt(1000));
    EXPECT_FALSE(TicksAt(1999));
    EXPECT_TRUE(TicksAt(2000));
}

TEST_F(TimerTest, SettingTheHeldValuesKeepsTheCountdown) {
    TicksAt(600);
    timer->SetEnabled(true);
    timer->SetInterval(1000);
    // Had either call restarted the countdown at 600, the tick would come at 1600 instead.
    EXPECT_TRUE(TicksAt(1000));
}

struct Change {
    // Becomes part of the test's name, where gtest accepts just letters, digits and underscores.
    const char* Name;
    std::function<void(Timer&)> Apply;  // at moment 600
    // The change comes at 600, so the tick is due at 600 plus the interval then held: 2600 for
    // 2000, 1100 for 500, and 1600 when it is back at 1000.
    int64_t NextTick;
};

class TimerChange : public TimerTest, public ::testing::WithParamInterface<Change> {};

TEST_P(TimerChange, RestartsTheCountdown) {
    TicksAt(600);
    GetParam().Apply(*timer);
    EXPECT_FALSE(TicksAt(GetParam().NextTick - 1));
    EXPECT_TRUE(TicksAt(GetParam().NextTick));
}

INSTANTIATE_TEST_SUITE_P(Timer, TimerChange,
                         ::testing::Values(Change{"LongerInterval", [](Timer& t) { t.SetInterval(2000); }, 2600},
                                           Change{"ShorterInterval", [](Timer& t) { t.SetInterval(500); }, 1100},
                                           Change{"IntervalThereAndBack",
                                                  [](Timer& t) {
                                                      t.SetInterval(500);
                                                      t.SetInterval(1000);
                                                  },
                                                  1600},
                                           Change{"OffAndOn",
                                                  [](Timer& t) {
                                                      t.SetEnabled(false);
                                                      t.SetEnabled(true);
                                                  },
                                                  1600}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TimerTest, NeverTicksWhenOffOrWithIntervalZero) {
    timer->SetInterval(0);
    // About 35 years in milliseconds. The later moments are larger still, so the clock never runs
    // backwards here.
    EXPECT_FALSE(TicksAt(int64_t{1} << 40));
    timer->SetInterval(1000);
    timer->SetEnabled(false);
    EXPECT_FALSE(TicksAt(int64_t{1} << 41));
    timer->SetInterval(0);
    timer->SetEnabled(true);
    EXPECT_FALSE(TicksAt(int64_t{1} << 42));
}

TEST_F(TimerTest, PeriodsBeyondTheSignedRangeAreKeptWhole) {
    for (const uint32_t period : {4294966296u, std::numeric_limits<uint32_t>::max()}) {
        SCOPED_TRACE(period);
        clock.Steady = started;
        timer->SetInterval(1000);
        // The change of interval starts a new countdown from the clock just set back to `started`,
        // which makes the moments below count from there.
        timer->SetInterval(period);
        EXPECT_EQ(timer->Interval(), period);
        // Just past the largest int32_t. Held as a signed number, 4294966296 would be -1000 and
        // long since due by now.
        EXPECT_FALSE(TicksAt(int64_t{std::numeric_limits<int32_t>::max()} + 1));
        EXPECT_FALSE(TicksAt(int64_t{period} - 1));
        EXPECT_TRUE(TicksAt(period));
    }
}

TEST(TimerOnTheEventLoop, TicksByItself) {
    Timer timer(nullptr, true, 10);
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // qWaitFor runs the event loop until two ticks have come or 5 seconds are over. Waiting for
    // the second tick shows that the timer repeats.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 5000));
}

}  // namespace
