#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Limits of the temperature alarm, in whole degrees; a side without a limit never alarms.
struct AlarmLimits {
    std::optional<int32_t> High;
    std::optional<int32_t> Low;
    int32_t RepeatMinutes = 0;  // 0: tell only when the range is left and when it is entered again
};

// What the alarm has to tell about a reading.
enum class AlarmNotice { None, AboveHigh, BelowLow, BackInRange };

// Watches readings against the limits. Leaving the range is told at once; coming back needs the
// value to be Hysteresis inside the limit, so a reading wavering on a limit is told once. While out
// of range the notice is told again every RepeatMinutes. A lost sensor changes nothing: the range
// it was last in is the one its next reading is compared with, so losing and finding it again is
// told only if the temperature crossed meanwhile.
class TemperatureAlarm {
public:
    static constexpr float Hysteresis = 0.5f;

    explicit TemperatureAlarm(AlarmLimits limits) : limits_(limits) {}

    AlarmNotice Update(float value, int64_t nowMs);
    bool OutOfRange() const { return side_ != Side::Inside; }
    const AlarmLimits& Limits() const { return limits_; }

private:
    enum class Side { Inside, Above, Below };

    Side SideOf(float value) const;
    AlarmNotice Tell(Side side, int64_t nowMs);

    AlarmLimits limits_;
    Side side_ = Side::Inside;
    int64_t toldMs_ = 0;
};

// What a notice says, in the program's words: "Температура 31.50°C выше 30°C"; empty for None.
QString AlarmMessage(AlarmNotice notice, const QString& readingText, const AlarmLimits& limits);
