#include "simulation/ScenarioPlayer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <memory>

namespace {

void Carry(const ScenarioStep& step, SimulatedHid& hid, const std::function<void()>& quit) {
    switch (step.What) {
    case ScenarioStep::Action::Plug: {
        SimulatedHid::Sensor sensor;
        sensor.Product = QString::fromStdString(step.Product);
        sensor.Vendor = QString::fromStdString(step.Vendor);
        sensor.VendorId = step.VendorId;
        sensor.ProductId = step.ProductId;
        sensor.Feature = step.Feature;
        hid.Plug(step.Id, std::move(sensor));
        break;
    }
    case ScenarioStep::Action::Report:
        if (SimulatedHid::Sensor* sensor = hid.Find(step.Id)) {
            sensor->Report = step.Bytes;
            sensor->Failing = false;
        }
        break;
    case ScenarioStep::Action::Fail:
        if (SimulatedHid::Sensor* sensor = hid.Find(step.Id))
            sensor->Failing = true;
        break;
    case ScenarioStep::Action::Unplug:
        hid.Unplug(step.Id);
        break;
    case ScenarioStep::Action::Quit:
        quit();
        break;
    }
}

}  // namespace

void PlayScenario(const std::vector<ScenarioStep>& steps, SimulatedHid& hid, std::function<void()> quit,
                  QObject* context) {
    for (const ScenarioStep& step : steps)
        QTimer::singleShot(static_cast<int>(std::lround(step.Seconds * 1000)), Qt::PreciseTimer, context,
                           [step, &hid, quit] { Carry(step, hid, quit); });
}

double DriftingTemperature(double seconds) {
    return 23.0 + 0.8 * std::sin(seconds / 40.0) + 0.2 * std::sin(seconds / 7.0);
}

std::vector<uint8_t> ThermometerReport(double celsius) {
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

void PlugDriftingThermometer(SimulatedHid& hid, QObject* context) {
    SimulatedHid::Sensor sensor;
    sensor.Product = QStringLiteral("Thermo");
    sensor.Vendor = QStringLiteral("Korvelin");
    sensor.VendorId = 5824;
    sensor.ProductId = 1503;
    sensor.Report = ThermometerReport(DriftingTemperature(0));
    hid.Plug("s1", std::move(sensor));

    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto* drift = new QTimer(context);
    QObject::connect(drift, &QTimer::timeout, context, [&hid, clock] {
        if (SimulatedHid::Sensor* sensor = hid.Find("s1"))
            sensor->Report = ThermometerReport(DriftingTemperature(clock->elapsed() / 1000.0));
    });
    drift->start(1000);
}
