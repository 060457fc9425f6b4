#include "cycle/TimeStamp.h"

namespace {
QString TwoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
}  // namespace

QString FormatTimeStamp(const LocalTime& time) {
    return TwoDigits(time.Day) + QLatin1Char('.') + TwoDigits(time.Month) + QLatin1Char('.') +
           QString::number(time.Year) + QStringLiteral(", ") + TwoDigits(time.Hour) + QLatin1Char(':') +
           TwoDigits(time.Minute) + QLatin1Char(':') + TwoDigits(time.Second);
}
