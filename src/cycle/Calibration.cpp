#include "cycle/Calibration.h"

#include <cmath>
#include <cstdlib>

namespace {

// A hundredth's half that the line's arithmetic put a hair below .5 (23.505 is 23.50499... as a
// double) still rounds up, as the decimal the user reckons with does.
constexpr double HalfTolerance = 1e-6;

int64_t RoundedHundredths(double degrees) {
    const auto magnitude = static_cast<int64_t>(std::floor(std::abs(degrees) * 100 + 0.5 + HalfTolerance));
    return degrees < 0 ? -magnitude : magnitude;
}

}  // namespace

Reading Calibrated(const Reading& sent, const Calibration& calibration) {
    const int64_t hundredths = RoundedHundredths(sent.Sent * calibration.Slope + calibration.Offset);
    const int64_t magnitude = std::abs(hundredths);
    Reading reading;
    reading.Negative = hundredths < 0;
    reading.ReadingText = QStringLiteral("%1%2.%3")
                              .arg(reading.Negative ? QStringLiteral("-") : QString())
                              .arg(magnitude / 100)
                              .arg(magnitude % 100, 2, 10, QChar(u'0'));
    reading.Value = static_cast<float>(static_cast<double>(hundredths / 10) / 10);
    reading.Sent = sent.Sent;
    reading.Raw = sent.Value;
    return reading;
}
