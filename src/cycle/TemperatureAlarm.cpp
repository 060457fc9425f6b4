#include "cycle/TemperatureAlarm.h"

#include "os/DecimalText.h"

#include <algorithm>
#include <limits>

float TemperatureAlarm::Limit(double limit) {
    constexpr double Largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(limit, -Largest, Largest));
}

TemperatureAlarm::Side TemperatureAlarm::SideOf(float value) const {
    const bool above = limits_.High && value > Limit(*limits_.High);
    const bool below = limits_.Low && value < Limit(*limits_.Low);
    if (side_ == Side::Above && !below && limits_.High && value > Limit(*limits_.High) - Hysteresis)
        return Side::Above;
    if (side_ == Side::Below && !above && limits_.Low && value < Limit(*limits_.Low) + Hysteresis)
        return Side::Below;
    if (above)
        return Side::Above;
    if (below)
        return Side::Below;
    return Side::Inside;
}

// A change of side is told at once; staying out of range (or without readings) again every
// RepeatMinutes.
AlarmNotice TemperatureAlarm::Told(Side side, int64_t nowMs) {
    const int64_t repeatMs = int64_t{limits_.RepeatMinutes} * 60 * 1000;
    const bool repeat = side != Side::Inside && repeatMs > 0 && nowMs - toldMs_ >= repeatMs;
    if (side == side_ && !repeat)
        return AlarmNotice::None;
    side_ = side;
    toldMs_ = nowMs;
    switch (side) {
    case Side::Above:
        return AlarmNotice::AboveHigh;
    case Side::Below:
        return AlarmNotice::BelowLow;
    case Side::Stale:
        return AlarmNotice::NoReading;
    case Side::Inside:
        break;
    }
    return AlarmNotice::BackInRange;
}

AlarmNotice TemperatureAlarm::Update(float value, int64_t nowMs) {
    readingMs_ = nowMs;
    return Told(SideOf(value), nowMs);
}

AlarmNotice TemperatureAlarm::CheckStale(int64_t nowMs) {
    if (limits_.StaleSeconds <= 0 || nowMs - readingMs_ < int64_t{limits_.StaleSeconds} * 1000)
        return AlarmNotice::None;
    return Told(Side::Stale, nowMs);
}

AlarmState TemperatureAlarm::State() const {
    switch (side_) {
    case Side::Above:
        return AlarmState::High;
    case Side::Below:
        return AlarmState::Low;
    case Side::Stale:
        return AlarmState::Stale;
    case Side::Inside:
        break;
    }
    return AlarmState::Ok;
}

QString AlarmMessage(AlarmNotice notice, const QString& readingText, const AlarmLimits& limits) {
    const QString temperature = QStringLiteral("Температура ") + readingText + QStringLiteral("°C");
    switch (notice) {
    case AlarmNotice::AboveHigh:
        return temperature + QStringLiteral(" выше ") + QString::fromStdString(DecimalText(*limits.High)) +
               QStringLiteral("°C");
    case AlarmNotice::BelowLow:
        return temperature + QStringLiteral(" ниже ") + QString::fromStdString(DecimalText(*limits.Low)) +
               QStringLiteral("°C");
    case AlarmNotice::BackInRange:
        return temperature + QStringLiteral(" снова в норме");
    case AlarmNotice::NoReading:
        return QStringLiteral("Нет показаний ") + QString::number(limits.StaleSeconds) + QStringLiteral(" с");
    case AlarmNotice::None:
        break;
    }
    return {};
}
