#include "cycle/TemperatureAlarm.h"

TemperatureAlarm::Side TemperatureAlarm::SideOf(float value) const {
    const bool above = limits_.High && value > static_cast<float>(*limits_.High);
    const bool below = limits_.Low && value < static_cast<float>(*limits_.Low);
    if (side_ == Side::Above && !below && limits_.High && value > static_cast<float>(*limits_.High) - Hysteresis)
        return Side::Above;
    if (side_ == Side::Below && !above && limits_.Low && value < static_cast<float>(*limits_.Low) + Hysteresis)
        return Side::Below;
    if (above)
        return Side::Above;
    if (below)
        return Side::Below;
    return Side::Inside;
}

AlarmNotice TemperatureAlarm::Tell(Side side, int64_t nowMs) {
    side_ = side;
    toldMs_ = nowMs;
    switch (side) {
    case Side::Above:
        return AlarmNotice::AboveHigh;
    case Side::Below:
        return AlarmNotice::BelowLow;
    case Side::Inside:
        break;
    }
    return AlarmNotice::BackInRange;
}

AlarmNotice TemperatureAlarm::Update(float value, int64_t nowMs) {
    const Side side = SideOf(value);
    if (side != side_)
        return Tell(side, nowMs);
    const int64_t repeatMs = int64_t{limits_.RepeatMinutes} * 60 * 1000;
    if (side != Side::Inside && repeatMs > 0 && nowMs - toldMs_ >= repeatMs)
        return Tell(side, nowMs);
    return AlarmNotice::None;
}

QString AlarmMessage(AlarmNotice notice, const QString& readingText, const AlarmLimits& limits) {
    const QString temperature = QStringLiteral("Температура ") + readingText + QStringLiteral("°C");
    switch (notice) {
    case AlarmNotice::AboveHigh:
        return temperature + QStringLiteral(" выше ") + QString::number(*limits.High) + QStringLiteral("°C");
    case AlarmNotice::BelowLow:
        return temperature + QStringLiteral(" ниже ") + QString::number(*limits.Low) + QStringLiteral("°C");
    case AlarmNotice::BackInRange:
        return temperature + QStringLiteral(" снова в норме");
    case AlarmNotice::None:
        break;
    }
    return {};
}
