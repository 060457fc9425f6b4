#pragma once

#include "simulation/Scenario.h"
#include "simulation/SimulatedSensors.h"

#include <QObject>
#include <functional>
#include <vector>

// Carries out one step on the sensors; false for the step that ends the scenario.
bool CarryStep(const ScenarioStep& step, SimulatedSensors& sensors);

// Carries out a scenario's steps on the sensors at their times, counted from now, on the event loop
// of context; quit runs for the step that ends the scenario.
void PlayScenario(const std::vector<ScenarioStep>& steps, SimulatedSensors& sensors, std::function<void()> quit,
                  QObject* context);
