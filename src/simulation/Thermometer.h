#pragma once

#include "simulation/SimulatedSensors.h"

#include <cstdint>
#include <vector>

// The report of a thermometer at the given temperature, framed as a read returns it (report ID 0
// first), nine bytes long.
std::vector<uint8_t> ThermometerReport(double celsius);

// The thermometer that drifts around 22-24 degrees when no scenario is given.
inline constexpr const char* DriftingThermometerId = "s1";
SensorIdentity DriftingThermometer();
double DriftingTemperature(double seconds);
