/*
 * Turns scenario steps into calls on the simulated sensors, with one single-shot timer per step,
 * all started up front. The timers belong to context and die with it, while the sensors are held
 * by reference and must outlive them.
 */
#include "simulation/ScenarioPlayer.h"

#include <QTimer>

#include <cmath>

bool CarryStep(const ScenarioStep& step, SimulatedSensors& sensors) {
    switch (step.What) {
    case ScenarioStep::Action::Plug:
        sensors.Plug(step.Id, step.Sensor());
        break;
    case ScenarioStep::Action::Report:
        sensors.SetReport(step.Id, step.Bytes);
        break;
    case ScenarioStep::Action::Fail:
        sensors.Fail(step.Id);
        break;
    case ScenarioStep::Action::Hang:
        sensors.Hang(step.Id, step.HangSeconds);
        break;
    case ScenarioStep::Action::Unplug:
        sensors.Unplug(step.Id);
        break;
    case ScenarioStep::Action::Quit:
        return false;
    }
    return true;
}

void PlayScenario(const std::vector<ScenarioStep>& steps, SimulatedSensors& sensors, std::function<void()> quit,
                  QObject* context) {
    // A step at 1.5 seconds gets a 1500 ms timer. Each timer copies its step, so the vector may go
    // afterwards.
    for (const ScenarioStep& step : steps)
        QTimer::singleShot(static_cast<int>(std::lround(step.Seconds * 1000)), Qt::PreciseTimer, context,
                           [step, &sensors, quit] {
                               if (!CarryStep(step, sensors))
                                   quit();
                           });
}
