/*
 * Makes the correction line, a slope and an offset, from either a single offset or two measured
 * points. ReadCalibration looks at which keys are set, takes one of the two ways, and then holds
 * the resulting line to the same limit whichever way it came. What cannot be used adds a complaint
 * and gives no line; no line without a complaint means that no key was set.
 */
#include "cycle/CalibrationSettings.h"

#include "os/DecimalText.h"
#include "os/VisibleText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr const char* Section = "CALIBRATION";
constexpr const char* PointKeys[] = {"Read1", "True1", "Read2", "True2"};

// The working range of the thermometers' sensor chips: a line may bend the far ends of what they can
// read, but no correction there exceeds what a misreading sensor plausibly needs.
constexpr double LowestTemperature = -55, HighestTemperature = 125;
constexpr double LargestCorrection = 50;

// The key's number; nothing when it is not set, or when it holds none, which is told.
std::optional<double> Number(const ProfileReader& ini, const char* key, bool& refused,
                             std::vector<std::string>& complaints) {
    // A key written without a value counts as not set, here and in Set.
    const std::string text = ini.ReadString(Section, key, "");
    if (text.empty())
        return std::nullopt;
    const std::optional<double> number = ParseDecimal(text);
    if (!number) {
        complaints.push_back(std::string("[CALIBRATION] ") + key + " " + QuotedText(text) +
                             " is not a number; no calibration");
        // Both an unset key and a bad one return nothing; only this flag tells the caller which it
        // was.
        refused = true;
    }
    return number;
}

bool Set(const ProfileReader& ini, const char* key) { return !ini.ReadString(Section, key, "").empty(); }

std::optional<Calibration> TwoPoints(const ProfileReader& ini, std::vector<std::string>& complaints) {
    bool refused = false;
    std::array<std::optional<double>, 4> values;
    std::string missing;
    for (size_t i = 0; i < values.size(); ++i) {
        // All four keys are read before anything is decided, so one pass tells every problem. With
        // Read1=abc and no Read2, the first is told as not a number and only Read2 is listed as
        // missing.
        values[i] = Number(ini, PointKeys[i], refused, complaints);
        if (!Set(ini, PointKeys[i]))
            missing += missing.empty() ? PointKeys[i] : std::string(", ") + PointKeys[i];
    }
    if (!missing.empty()) {
        complaints.push_back("[CALIBRATION] two points need Read1, True1, Read2 and True2; " + missing +
                             " not set; no calibration");
        return std::nullopt;
    }
    // Past this check and the one for missing keys all four values hold a number, which the
    // dereferences below need.
    if (refused)
        return std::nullopt;
    const double read1 = *values[0], true1 = *values[1], read2 = *values[2], true2 = *values[3];
    // Keeps the slope from dividing by zero. Readings that merely lie close pass: 20 and 20.1 with
    // true values 20 and 21 give a slope of about 10, which the limit in ReadCalibration then
    // refuses.
    if (read1 == read2) {
        complaints.push_back(
            "[CALIBRATION] Read1 and Read2 are the same reading, which no line runs through "
            "twice; no calibration");
        return std::nullopt;
    }
    // Reads of 0 and 100 with true values 1 and 99 give slope 0.98 and offset 1, so a sent 50
    // stays 50.
    const double slope = (true2 - true1) / (read2 - read1);
    return Calibration{slope, true1 - slope * read1};
}

// The correction changes linearly with the temperature, so its size is greatest at one end of the
// range and the two ends are enough. For slope 0.98 and offset 1 they give 2.1 at -55 and 1.5 at
// 125, so 2.1 counts.
double LargestCorrectionIn(const Calibration& c) {
    const auto correction = [&c](double t) { return std::abs(t * c.Slope + c.Offset - t); };
    return std::max(correction(LowestTemperature), correction(HighestTemperature));
}

}  // namespace

std::optional<Calibration> ReadCalibration(const ProfileReader& ini, std::vector<std::string>& complaints) {
    const bool offsetSet = Set(ini, "Offset");
    const bool pointsSet =
        std::any_of(std::begin(PointKeys), std::end(PointKeys), [&ini](const char* key) { return Set(ini, key); });
    if (!offsetSet && !pointsSet)
        return std::nullopt;
    if (offsetSet && pointsSet) {
        complaints.push_back("[CALIBRATION] has both Offset and two points; set one of them; no calibration");
        return std::nullopt;
    }
    std::optional<Calibration> calibration;
    // With slope 1 the correction is the offset itself at any temperature, so 50 is still taken
    // and 51 is refused below.
    if (offsetSet) {
        bool refused = false;
        if (const std::optional<double> offset = Number(ini, "Offset", refused, complaints))
            calibration = Calibration{1, *offset};
    } else {
        calibration = TwoPoints(ini, complaints);
    }
    // Not "greater than": points far beyond a double's range make a line of NaN, which is beyond too.
    if (calibration && !(LargestCorrectionIn(*calibration) <= LargestCorrection)) {
        const std::string what = offsetSet ? "Offset " + QuotedText(ini.ReadString(Section, "Offset", ""))
                                           : std::string("the line through the two points");
        complaints.push_back("[CALIBRATION] " + what +
                             " corrects a reading between -55 and 125 °C by more than 50 °C; no calibration");
        return std::nullopt;
    }
    return calibration;
}
