// libFuzzer target: arbitrary bytes as the settings file's [CALIBRATION], and every reading a sensor
// can send through the calibration they make.
#include "cycle/CalibrationSettings.h"
#include "os/DecimalText.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Feeds the input to the settings parser and, when a calibration comes out, sends 8192 readings
// through it: 256 whole degrees, 16 fractions, two signs. Each result is checked as text and as a
// number against the same correction computed here in double. A broken rule aborts the process,
// which libFuzzer records as a crash, and input without a calibration ends early.
void Require(bool condition) {
    if (!condition)
        std::abort();
}

// "-?D+.DD", and no minus before a zero.
void CheckText(const QString& text) {
    const qsizetype point = text.indexOf(u'.');
    // A missing point gives -1 and fails here; "21.06" passes with its point at 2 and a size of 5.
    Require(point >= 1 && point == text.size() - 3 && text != QStringLiteral("-0.00"));
    for (qsizetype i = text.startsWith(u'-') ? 1 : 0; i < text.size(); ++i)
        Require(i == point || (text[i] >= u'0' && text[i] <= u'9'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const ProfileReader ini = ProfileReader::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> complaints;
    const std::optional<Calibration> calibration = ReadCalibration(ini, complaints);
    for (const std::string& complaint : complaints)
        for (const char c : complaint)
            Require(static_cast<unsigned char>(c) >= 0x20);
    // A calibration and a complaint exclude each other, but having neither is accepted.
    Require(!calibration || complaints.empty());
    if (!calibration)
        return 0;
    // Every reading a sensor can send, on both sides of zero.
    for (int whole = 0; whole <= 255; ++whole)
        for (int sixteenths = 0; sixteenths <= 15; ++sixteenths)
            for (const bool negative : {false, true}) {
                Reading sent;
                // The largest magnitude is 255 + 15/16 = 255.9375, and the negative pass over 0
                // yields a negative zero.
                sent.Sent = (negative ? -1 : 1) * (whole + sixteenths / 16.0);
                sent.Value = static_cast<float>(sent.Sent);
                const Reading reading = Calibrated(sent, *calibration);
                CheckText(reading.ReadingText);
                const std::optional<double> shown = ParseDecimal(reading.ReadingText.toStdString());
                Require(shown.has_value() && std::isfinite(reading.Value));
                const double corrected = sent.Sent * calibration->Slope + calibration->Offset;
                // Two decimals may be off by half a hundredth: 20.0625 left uncorrected may show
                // as 20.06. The 1e-6 absorbs floating-point error.
                Require(std::abs(*shown - corrected) <= 0.005 + 1e-6);
                Require(std::abs(reading.Value - *shown) < 0.1 + 1e-3);
                // Within -55 to 125 degrees a calibration may move a reading by at most 50
                // degrees, plus the rounding of the text.
                if (sent.Sent >= -55 && sent.Sent <= 125)
                    Require(std::abs(*shown - sent.Sent) <= 50.005 + 1e-6);
            }
    return 0;
}
