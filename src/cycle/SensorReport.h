#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>

// One valid report of the sensor, decoded.
struct Reading {
    bool Negative = false;
    QString ReadingText;  // as shown and written: "23.50", "-5.50", "23.0"
    float Value = 0;      // cut (not rounded) to tenths, with its sign
    double Sent = 0;      // whole degrees and sixteenths as the sensor sent them, with its sign
    // With [CALIBRATION]: the Value the sensor's own reading has, the one above being corrected.
    std::optional<float> Raw = std::nullopt;
};

enum class ReportKind { SensorAbsent, Invalid, Valid };

struct SensorReport {
    ReportKind Kind = ReportKind::Invalid;
    ::Reading Reading;  // meaningful for a valid report only
};

// Decodes a feature report: byte 1 sign flag, 2 whole degrees, 3 sixteenths, 4 and 5 the marker
// 0x55 0xAA. The report must hold at least six bytes.
SensorReport DecodeSensorReport(std::span<const uint8_t> report);
