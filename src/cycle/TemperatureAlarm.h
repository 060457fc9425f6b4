#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Limits of the temperature alarm, in degrees as KORVELIN.ini writes them (30, 30.5); a side without a
// limit never alarms.
struct AlarmLimits {
    std::optional<double> High;
    std::optional<double> Low;
    int32_t RepeatMinutes = 0;  // 0: tell only when the range is left and when it is entered again
    int32_t StaleSeconds = 0;   // no valid reading for this long is an alarm too; 0: never
};

// What the alarm has to tell: about a reading, or that none came for StaleSeconds.
enum class AlarmNotice { None, AboveHigh, BelowLow, BackInRange, NoReading };

// The alarm's state as the outputs tell it; it starts Ok.
enum class AlarmState { Ok, High, Low, Stale };

// "ok", "high", "low", "stale": the words of the MQTT topic, the metrics' labels and the command;
// inline, as the MQTT and monitoring modules tell it without the cycle.
inline const char* AlarmStateName(AlarmState state) {
    switch (state) {
    case AlarmState::High:
        return "high";
    case AlarmState::Low:
        return "low";
    case AlarmState::Stale:
        return "stale";
    case AlarmState::Ok:
        break;
    }
    return "ok";
}

// Watches readings against the limits, each taken at a reading's own precision, so that High=30.1 is
// not passed by a reading of 30.1. Leaving the range is told at once; coming back needs the value to
// be Hysteresis inside the limit (30.0 or less for High=30.5), so a reading wavering on a limit is
// told once. While out of range the notice is told again every RepeatMinutes. A lost sensor changes
// nothing: the range it was last in is the one its next reading is compared with, so losing and
// finding it again is told only if the temperature crossed meanwhile. With StaleSeconds, no valid
// reading for that long since the last one (or since the start) is the NoReading alarm, whatever kept
// readings away; the next reading ends it, told as the range it is in.
class TemperatureAlarm {
public:
    static constexpr float Hysteresis = 0.5f;

    explicit TemperatureAlarm(AlarmLimits limits, int64_t startMs = 0) : limits_(limits), readingMs_(startMs) {}

    AlarmNotice Update(float value, int64_t nowMs);
    AlarmNotice CheckStale(int64_t nowMs);  // on the cycle's clock, as often as it likes
    bool OutOfRange() const { return side_ != Side::Inside; }
    AlarmState State() const;
    const AlarmLimits& Limits() const { return limits_; }

private:
    enum class Side { Inside, Above, Below, Stale };

    Side SideOf(float value) const;
    // At a reading's precision; a limit beyond a float's range is as far as a float goes.
    static float Limit(double limit);
    AlarmNotice Told(Side side, int64_t nowMs);

    AlarmLimits limits_;
    Side side_ = Side::Inside;
    int64_t toldMs_ = 0;
    int64_t readingMs_;
};

// What a notice says, in the program's words: "Температура 31.50°C выше 30°C", "Температура 30.56°C
// выше 30.5°C", "Нет показаний 120 с"; empty for None.
QString AlarmMessage(AlarmNotice notice, const QString& readingText, const AlarmLimits& limits);
