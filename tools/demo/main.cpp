// The program on simulated thermometers: with a scenario file it follows the file, without one a
// single thermometer drifts around 22-24 degrees.
//   KORVELIN_DEMO_INSTANCE_DIR: where the demo keeps its instance mark instead of the program's
//   place, so that tests never meet a Korvelin the same user runs meanwhile.
#include "app/Startup.h"
#include "os/WorkingDirectory.h"
#include "simulation/ScenarioPlayer.h"
#include "simulation/SimulatedHid.h"

#include <cstdlib>
#include <iostream>

namespace {

QString InstanceDirectory() {
    const char* own = std::getenv("KORVELIN_DEMO_INSTANCE_DIR");
    return own && *own ? QString::fromLocal8Bit(own) : InstanceMark::DefaultDirectory();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<ScenarioStep> steps;
    if (argc > 2) {
        std::cerr << "usage: korvelin-demo [SCENARIO]\n";
        return 2;
    }
    if (argc == 2) {
        try {
            steps = LoadScenario(argv[1]);
        } catch (const ScenarioError& error) {
            std::cerr << "korvelin-demo: " << argv[1] << ": " << error.what() << "\n";
            return 2;
        }
    }

    SimulatedHid* sensors = nullptr;
    const auto environment = [&] {
        auto hid = std::make_unique<SimulatedHid>();
        sensors = hid.get();
        return Environment{std::move(hid), InstanceDirectory(), &CurrentDirectory};
    };
    return RunProgram(argv[0], environment, [&](TFormMain& FormMain) {
        if (argc == 2)
            PlayScenario(
                steps, *sensors, [&] { FormMain.Tray_PopupMenu(FormMain.TrayPopupMenuExit); }, &FormMain);
        else
            PlugDriftingThermometer(*sensors, &FormMain);
    });
}
