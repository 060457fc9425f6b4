#include "simulation/ScenarioPlayer.h"

#include "simulation/Thermometer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <memory>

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
    for (const ScenarioStep& step : steps)
        QTimer::singleShot(static_cast<int>(std::lround(step.Seconds * 1000)), Qt::PreciseTimer, context,
                           [step, &sensors, quit] {
                               if (!CarryStep(step, sensors))
                                   quit();
                           });
}

void PlugDriftingThermometer(SimulatedSensors& sensors, QObject* context) {
    sensors.Plug(DriftingThermometerId, DriftingThermometer());
    sensors.SetReport(DriftingThermometerId, ThermometerReport(DriftingTemperature(0)));

    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* drift = new QTimer(context);
    QObject::connect(drift, &QTimer::timeout, context, [&sensors, clock] {
        sensors.SetReport(DriftingThermometerId, ThermometerReport(DriftingTemperature(clock->elapsed() / 1000.0)));
    });
    drift->start(1000);
}
