#pragma once

#include <cstdint>
#include <span>

// The longest feature report a HID report descriptor declares, in bytes, counted the way the
// Windows HID parser counts it: the data rounded up to whole bytes, plus one byte for the report
// ID (also when the device uses no report IDs). 0 when the descriptor declares no feature report.
uint16_t FeatureReportByteLength(std::span<const uint8_t> descriptor);
