/*
 * Encodes a temperature as report bytes and computes a slow drift from two sine waves.
 */
#include "simulation/Thermometer.h"

#include <algorithm>
#include <cmath>

std::vector<uint8_t> ThermometerReport(double celsius) {
    // 23.5 degrees make 376 sixteenths, sent as 23 and 8; -0.5 sends sign 1, then 0 and 8.
    const int sixteenths = static_cast<int>(std::lround(std::fabs(celsius) * 16));
    return {0x00,
            static_cast<uint8_t>(celsius < 0 ? 1 : 0),
            static_cast<uint8_t>(std::min(sixteenths / 16, 254)),
            static_cast<uint8_t>(sixteenths % 16),
            0x55,
            0xAA,
            0x00,
            0x00,
            0x00};
}

SensorIdentity DriftingThermometer() { return {"Korvelin", "Thermo", 5824, 1503, 9}; }

double DriftingTemperature(double seconds) {
    return 23.0 + 0.8 * std::sin(seconds / 40.0) + 0.2 * std::sin(seconds / 7.0);
}
