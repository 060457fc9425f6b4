// The program on simulated thermometers: with a scenario file it follows the file, without one a
// single thermometer drifts around 22-24 degrees.
#include "app/Unit.h"
#include "os/WorkingDirectory.h"
#include "simulation/ScenarioPlayer.h"
#include "widgets/Application.h"

#include <QAction>
#include <QApplication>

#include <iostream>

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

    QApplication app(argc, argv);
    QApplication::setApplicationName(Application::Title());
    QApplication::setQuitOnLastWindowClosed(false);
    Application::Guard([&] {
        auto hid = std::make_unique<SimulatedHid>();
        SimulatedHid& sensors = *hid;
        TFormMain FormMain({std::move(hid), InstanceMark::DefaultDirectory(), &CurrentDirectory});
        if (Application::Terminated())
            return;
        if (argc == 2)
            PlayScenario(
                steps, sensors, [&] { FormMain.Tray_PopupMenu(FormMain.TrayPopupMenuExit); }, &FormMain);
        else
            PlugDriftingThermometer(sensors, &FormMain);
        FormMain.show();
        QApplication::exec();
    });
    return 0;
}
