#include "cycle/SensorReport.h"

#include <cmath>

namespace {

// Hundredths of a degree from sixteenths, truncated: 0 is "0", one digit gets a leading zero.
QString HundredthsText(uint8_t sixteenths) {
    const int hundredths = sixteenths * 625 / 100;
    if (hundredths == 0)
        return QStringLiteral("0");
    return hundredths < 10 ? QStringLiteral("0%1").arg(hundredths) : QString::number(hundredths);
}

}  // namespace

SensorReport DecodeSensorReport(std::span<const uint8_t> report) {
    const uint8_t sign = report[1], whole = report[2], sixteenths = report[3];
    if (sign == 1 && whole == 0xFF)
        return {ReportKind::SensorAbsent, {}};
    if (report[4] != 0x55 || report[5] != 0xAA)
        return {ReportKind::Invalid, {}};

    Reading reading;
    reading.Negative = sign == 1;
    reading.ReadingText = (reading.Negative ? QStringLiteral("-") : QString()) + QString::number(whole) +
                          QLatin1Char('.') + HundredthsText(sixteenths);
    const double degrees = whole + sixteenths * 0.0625;
    const double tenths = std::trunc(10 * degrees);
    reading.Value = static_cast<float>(tenths / 10);
    reading.Sent = degrees;
    if (reading.Negative) {
        reading.Value = -reading.Value;
        reading.Sent = -reading.Sent;
    }
    return {ReportKind::Valid, reading};
}
