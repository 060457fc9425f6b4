// The program on simulated thermometers: with a scenario file it follows the file, without one a
// single thermometer drifts around 22-24 degrees.
//   KORVELIN_DEMO_INSTANCE_DIR: where the demo keeps its instance mark instead of the program's
//   place, so that tests never meet a Korvelin the same user runs meanwhile.
//   KORVELIN_DEMO_CHART_POINTS: that many readings in the chart before the window shows, as after
//   a long run (the series keeps at most SeriesCount of them), for measuring a full chart.
#include "app/Startup.h"
#include "os/WorkingDirectory.h"
#include "simulation/ScenarioPlayer.h"
#include "simulation/SimulatedHid.h"
#include "simulation/Thermometer.h"

#include <QElapsedTimer>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

namespace {

// A slow swing with sensor noise, in tenths of a degree.
void FillChart(TFormMain& FormMain) {
    const char* points = std::getenv("KORVELIN_DEMO_CHART_POINTS");
    const long count = points ? std::strtol(points, nullptr, 10) : 0;
    for (long k = 0; k < count; ++k) {
        const unsigned noise = (static_cast<unsigned>(k) * 2654435761u) >> 24;
        FormMain.AddChartPoint(
            static_cast<float>(std::floor((22 + 4 * std::sin(k / 20000.0) + noise / 256.0) * 10) / 10));
    }
}

// The thermometer without a scenario: its temperature is worked out when it is read, so it costs
// nothing between readings.
void PlugDriftingThermometer(SimulatedHid& sensors) {
    sensors.Plug(DriftingThermometerId, DriftingThermometer());
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    if (SimulatedHid::Sensor* thermometer = sensors.Find(DriftingThermometerId))
        thermometer->Live = [since] { return ThermometerReport(DriftingTemperature(since->elapsed() / 1000.0)); };
}

QStringList InstanceDirectories() {
    const char* own = std::getenv("KORVELIN_DEMO_INSTANCE_DIR");
    return own && *own ? QStringList{QString::fromLocal8Bit(own)} : InstanceMark::DefaultDirectories();
}

const char* const DemoUsage =
    "Usage: korvelin-demo [--help] [SCENARIO]\n"
    "Korvelin on simulated thermometers: with a SCENARIO file they follow it (see korvelin-demo(1)),\n"
    "without one a single thermometer drifts around 22-24 degrees.\n";

}  // namespace

int main(int argc, char** argv) {
    const char* scenario = nullptr;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--help" || argument == "-h") {
            std::cout << DemoUsage;
            return 0;
        }
        if (argument.starts_with('-')) {
            std::cerr << "korvelin-demo: unknown option " << argument << "\n" << DemoUsage;
            return 2;
        }
        if (scenario) {
            std::cerr << DemoUsage;
            return 2;
        }
        scenario = argv[k];
    }
    std::vector<ScenarioStep> steps;
    if (scenario) {
        try {
            steps = LoadScenario(scenario);
        } catch (const std::exception& error) {
            std::cerr << "korvelin-demo: " << scenario << ": " << error.what() << "\n";
            return 2;
        }
    }

    SimulatedHid* sensors = nullptr;
    const auto environment = [&] {
        auto hid = std::make_unique<SimulatedHid>();
        sensors = hid.get();
        return Environment{std::move(hid), InstanceDirectories(), &CurrentDirectory};
    };
    return RunProgram(argv[0], environment, [&](TFormMain& FormMain) {
        FillChart(FormMain);
        if (scenario)
            PlayScenario(
                steps, *sensors, [&] { FormMain.Tray_PopupMenu(FormMain.TrayPopupMenuExit); }, &FormMain);
        else
            PlugDriftingThermometer(*sensors);
    });
}
