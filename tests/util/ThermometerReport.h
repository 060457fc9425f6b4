#pragma once

#include <cstdint>
#include <vector>

// The thermometer's nine-byte feature report, from the report id on: sign, whole degrees and
// sixteenths, with the two marker bytes that make it valid.
inline std::vector<uint8_t> ThermometerReport(bool negative, uint8_t whole, uint8_t sixteenths) {
    return {0, static_cast<uint8_t>(negative ? 1 : 0), whole, sixteenths, 0x55, 0xAA, 0, 0, 0};
}
