#pragma once

#include "simulation/Scenario.h"
#include "simulation/SimulatedHid.h"

#include <QObject>
#include <functional>
#include <vector>

// Carries out a scenario's steps on a simulated HID system at their times, counted from now.
void PlayScenario(const std::vector<ScenarioStep>& steps, SimulatedHid& hid, std::function<void()> quit,
                  QObject* context);

// One simulated thermometer plugged in now, drifting around 22-24 degrees, for as long as context
// lives.
void PlugDriftingThermometer(SimulatedHid& hid, QObject* context);

// The report of a thermometer at the given temperature, framed as a read returns it (report ID 0
// first), nine bytes long.
std::vector<uint8_t> ThermometerReport(double celsius);
// The drifting thermometer's temperature after the given number of seconds.
double DriftingTemperature(double seconds);
