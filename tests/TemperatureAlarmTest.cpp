#include "cycle/TemperatureAlarm.h"
#include "util/UnderEachLocale.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// Moments are in milliseconds, while the repeat limit is in minutes.
constexpr int64_t Minute = 60 * 1000;

// A step of an alarm's run: a reading at AtMs, or (no Value) the cycle looking for the stale alarm
// then; each must tell exactly Told and, where one is listed, leave the state State.
struct Step {
    std::optional<float> Value;
    int64_t AtMs;
    AlarmNotice Told;
    std::optional<AlarmState> State = std::nullopt;
};

struct Case {
    const char* Name;
    // Given in the order High, Low, repeat minutes. An empty High or Low means no limit on that
    // side, which differs from a limit of 0.
    AlarmLimits Limits;
    // Coming back takes half a degree: with High 30, after 30.1 a reading of 29.6 is still out and
    // 29.5 is back. From then on 29.9 is silent, as it lies inside the limit. With a repeat of 5
    // minutes, notices at 0 and 5 make the next one due at 10, so a reading at 9 is silent.
    std::vector<Step> Steps;
};

using enum AlarmNotice;

// Each case is a run of readings; every reading must be told exactly as listed.
const Case Cases[] = {
    {"inside the range nothing is told", {30, 10, 0}, {{20, 0, None}, {30, 1, None}, {10, 2, None}}},
    {"leaving over High and coming back is told once each",
     {30, {}, 0},
     {{29.5f, 0, None}, {30.1f, 1, AboveHigh}, {35, 2, None}, {29.5f, 3, BackInRange}, {29, 4, None}}},
    {"leaving under Low and coming back",
     {{}, 0, 0},
     {{1, 0, None}, {-0.1f, 1, BelowLow}, {-5, 2, None}, {0.5f, 3, BackInRange}}},
    {"a reading wavering on the limit is told once",
     {30, {}, 0},
     {{30.1f, 0, AboveHigh},
      {29.9f, 1, None},
      {30.2f, 2, None},
      {29.6f, 3, None},
      {30.5f, 4, None},
      {29.5f, 5, BackInRange},
      {29.9f, 6, None},
      {30.1f, 7, AboveHigh}}},
    {"coming back from under Low needs half a degree too",
     {{}, 10, 0},
     {{9.9f, 0, BelowLow}, {10.4f, 1, None}, {10.5f, 2, BackInRange}}},
    {"a limit reached but not passed is no alarm", {30, 10, 0}, {{30, 0, None}, {10, 1, None}}},
    {"no limit set tells nothing", {{}, {}, 5}, {{1000, 0, None}, {-1000, 6 * Minute, None}}},
    {"repeated every Repeat minutes while out of range",
     {30, {}, 5},
     {{31, 0, AboveHigh},
      {31, 4 * Minute, None},
      {31, 5 * Minute, AboveHigh},
      {32, 9 * Minute, None},
      {32, 10 * Minute, AboveHigh},
      {29, 11 * Minute, BackInRange},
      {29, 20 * Minute, None}}},
    {"the repeat counts from the last notice, not from the reading before",
     {{}, 0, 1},
     {{-1, 0, BelowLow}, {-1, Minute - 1, None}, {-1, Minute, BelowLow}, {-1, 2 * Minute - 1, None}}},
    {"Repeat 0 never repeats", {30, {}, 0}, {{31, 0, AboveHigh}, {31, 1000 * Minute, None}}},
    {"jumping from over High to under Low is told as a new alarm",
     {30, 10, 0},
     {{31, 0, AboveHigh}, {5, 1, BelowLow}, {10.5f, 2, BackInRange}}},
    // The sensor is lost between two readings: no readings come meanwhile, and the next one is
    // compared with the range the last one was in.
    {"lost while out of range and back still out: nothing new",
     {30, {}, 0},
     {{31, 0, AboveHigh}, {31, 60 * Minute, None}}},
    {"lost while out of range and back inside: the all-clear",
     {30, {}, 0},
     {{31, 0, AboveHigh}, {20, 60 * Minute, BackInRange}}},
    {"lost inside and back out of range: the alarm", {30, {}, 0}, {{20, 0, None}, {31, 60 * Minute, AboveHigh}}},
    {"lost out of range with Repeat: the first reading back repeats when due",
     {30, {}, 5},
     {{31, 0, AboveHigh}, {31, 60 * Minute, AboveHigh}, {31, 61 * Minute, None}}},
    // A limit with a fraction: passed only beyond it, and back half a degree inside it.
    {"a fractional High reached is no alarm, a sixteenth above is",
     {30.5, {}, 0},
     {{30.5f, 0, None}, {30.5625f, 1, AboveHigh}, {30.1f, 2, None}, {30.0625f, 3, None}, {30, 4, BackInRange}}},
    {"a fractional Low reached is no alarm, a sixteenth below is",
     {{}, -5.25, 0},
     {{-5.25f, 0, None}, {-5.3125f, 1, BelowLow}, {-4.8f, 2, None}, {-4.75f, 3, BackInRange}}},
    {"a limit in tenths is not passed by a reading of the same tenths",
     {30.1, 9.9, 0},
     {{30.1f, 0, None}, {9.9f, 1, None}, {30.2f, 2, AboveHigh}, {9.8f, 3, BelowLow}}},
    {"a limit beyond any reading is never passed", {1e300, -1e300, 0}, {{1e30f, 0, None}, {-1e30f, 1, None}}},
};

// The case's steps on an alarm started at 0 ms, the cycle's start; every notice but the all-clear
// leaves it out of range.
void Play(const Case& c) {
    SCOPED_TRACE(c.Name);
    TemperatureAlarm alarm(c.Limits, 0);
    for (const Step& step : c.Steps) {
        SCOPED_TRACE(testing::Message() << (step.Value ? *step.Value : -999) << " at " << step.AtMs << " ms");
        EXPECT_EQ(step.Value ? alarm.Update(*step.Value, step.AtMs) : alarm.CheckStale(step.AtMs), step.Told);
        if (step.Told != None) {
            EXPECT_EQ(alarm.OutOfRange(), step.Told != BackInRange);
        }
        if (step.State) {
            EXPECT_EQ(alarm.State(), *step.State);
        }
    }
}

TEST(TemperatureAlarm, TellsEachCrossingOnce) {
    for (const Case& c : Cases)
        Play(c);
}

constexpr int64_t Second = 1000;

const Case StaleCases[] = {
    {"no reading since the start: stale at the limit, once",
     {{}, {}, 0, 120},
     {{{}, 119 * Second, None, AlarmState::Ok},
      {{}, 120 * Second, NoReading, AlarmState::Stale},
      {{}, 600 * Second, None, AlarmState::Stale},
      {20, 601 * Second, BackInRange, AlarmState::Ok}}},
    {"counted from the last reading, and the next one clears it",
     {30, {}, 0, 10},
     {{20, 0, None, AlarmState::Ok},
      {20, 8 * Second, None, AlarmState::Ok},
      {{}, 17 * Second, None, AlarmState::Ok},
      {{}, 18 * Second, NoReading, AlarmState::Stale},
      {25, 19 * Second, BackInRange, AlarmState::Ok},
      {{}, 28 * Second, None, AlarmState::Ok}}},
    {"a reading out of range ends it as that alarm",
     {30, 10, 0, 10},
     {{31, 0, AboveHigh, AlarmState::High},
      {{}, 10 * Second, NoReading, AlarmState::Stale},
      {31, 11 * Second, AboveHigh, AlarmState::High},
      {{}, 21 * Second, NoReading, AlarmState::Stale},
      {5, 22 * Second, BelowLow, AlarmState::Low}}},
    // Without hysteresis after it: the side it was on before is not known any more.
    {"back just inside the limit after it is back in range",
     {30, {}, 0, 10},
     {{31, 0, AboveHigh, AlarmState::High},
      {{}, 10 * Second, NoReading, AlarmState::Stale},
      {29.9f, 11 * Second, BackInRange, AlarmState::Ok}}},
    {"repeated every Repeat minutes while no reading comes",
     {{}, {}, 1, 10},
     {{{}, 10 * Second, NoReading, AlarmState::Stale},
      {{}, 69 * Second, None, AlarmState::Stale},
      {{}, 70 * Second, NoReading, AlarmState::Stale}}},
    {"Stale 0 never tells", {30, {}, 0, 0}, {{{}, 1000 * Minute, None, AlarmState::Ok}}},
};

TEST(TemperatureAlarm, NoReadingForStaleSecondsIsAnAlarmUntilTheNextReading) {
    for (const Case& c : StaleCases)
        Play(c);
}

TEST(TemperatureAlarm, MessagesAndStateNames) {
    const AlarmLimits limits{30, -5, 0, 120};
    EXPECT_EQ(AlarmMessage(AboveHigh, "31.50", limits), QStringLiteral("Температура 31.50°C выше 30°C"));
    EXPECT_EQ(AlarmMessage(BelowLow, "-5.50", limits), QStringLiteral("Температура -5.50°C ниже -5°C"));
    EXPECT_EQ(AlarmMessage(BackInRange, "29.0", limits), QStringLiteral("Температура 29.0°C снова в норме"));
    EXPECT_EQ(AlarmMessage(NoReading, {}, limits), QStringLiteral("Нет показаний 120 с"));
    EXPECT_EQ(AlarmMessage(None, "29.0", limits), QString());
    EXPECT_STREQ(AlarmStateName(AlarmState::Ok), "ok");
    EXPECT_STREQ(AlarmStateName(AlarmState::High), "high");
    EXPECT_STREQ(AlarmStateName(AlarmState::Low), "low");
    EXPECT_STREQ(AlarmStateName(AlarmState::Stale), "stale");
}

// A fraction is told in its shortest form with a point, whatever decimal sign the user's locale has.
TEST(TemperatureAlarm, FractionalLimitsAreToldWithAPoint) {
    UnderEachLocale([] {
        const AlarmLimits limits{30.5, -5.25, 0, 0};
        EXPECT_EQ(AlarmMessage(AboveHigh, "30.56", limits), QStringLiteral("Температура 30.56°C выше 30.5°C"));
        EXPECT_EQ(AlarmMessage(BelowLow, "-5.31", limits), QStringLiteral("Температура -5.31°C ниже -5.25°C"));
        EXPECT_EQ(AlarmMessage(AboveHigh, "30.10", {30.0625, {}, 0, 0}),
                  QStringLiteral("Температура 30.10°C выше 30.0625°C"));
    });
}

}  // namespace
