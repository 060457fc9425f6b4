#include "service/RunService.h"

#include "hid/HidrawBackend.h"
#include "os/CharacterLocale.h"
#include "os/FolderLock.h"
#include "os/InstanceMark.h"
#include "os/Log.h"
#include "os/WorkingDirectory.h"
#include "service/ServiceCycle.h"
#include "service/ServiceOptions.h"
#include "service/StopSignals.h"
#include "simulation/ScenarioPlayer.h"
#include "simulation/SimulatedHid.h"

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Where the instance lock is: the runtime directory systemd made for the service, else the places
// every Korvelin of this user looks in, so that a service started by hand and the window keep each
// other out of the same files.
QStringList InstancePlaces() {
    const char* runtime = std::getenv("RUNTIME_DIRECTORY");
    if (runtime && *runtime)
        return QFile::decodeName(runtime).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return InstanceMark::DefaultDirectories();
}

}  // namespace

int RunService(int argc, char** argv) {
    // A file-size limit reached by a reading file is one more failed write, not the service's end.
    std::signal(SIGXFSZ, SIG_IGN);
    if (Log::ToJournal())
        Log::StartForJournal(true);
    else
        Log::Start("korvelind", true);
    const ServiceOptions options = ParseServiceOptions(argc, argv);
    switch (options.What) {
    case ServiceOptions::Action::Help:
        std::fputs(ServiceUsage, stdout);
        return 0;
    case ServiceOptions::Action::Version:
        std::puts("korvelind " KORVELIN_VERSION);
        return 0;
    case ServiceOptions::Action::Wrong:
        Log::Failure(options.Problem + " (see korvelind --help)");
        return 2;
    case ServiceOptions::Action::Run:
        break;
    }
    std::vector<ScenarioStep> steps;
    if (!options.Scenario.empty()) {
        try {
            steps = LoadScenario(options.Scenario);
        } catch (const std::exception& error) {
            Log::Failure(options.Scenario + ": " + error.what());
            return 2;
        }
    }

    // The service takes no Qt options either.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(qtArgc, qtArgv);
    // After the application object, which sets the locale from the environment; before the
    // controller, which enumerates the devices.
    UseUtf8CharactersUnderC();

    const QStringList places = InstancePlaces();
    InstanceMark mark;
    switch (mark.Add(places, InstanceMarkName)) {
    case InstanceMark::Outcome::AlreadyRunning:
        Log::Failure("already running: another Korvelin holds the lock in " + places.join(", ").toStdString());
        return 1;
    case InstanceMark::Outcome::Failed:
        Log::Warning("no lock could be taken in " + places.join(", ").toStdString() +
                     ": a second copy would not be kept out");
        break;
    case InstanceMark::Outcome::Added:
        break;
    }
    // The lock above is this user's, or the unit's: the folder keeps out a Korvelin of anyone else
    // that works in it. A folder that cannot carry the lock (this user may enter it but not read
    // it) starts the service all the same.
    const std::string workDir = CurrentDirectory();
    FolderLock folder;
    if (folder.Take(workDir) == FolderLock::Outcome::AlreadyRunning) {
        Log::Failure("already running: another Korvelin works in " + workDir);
        return 1;
    }

    StopSignals stopSignals([](int signal) {
        Log::Change(std::string("stopping on SIG") + sigabbrev_np(signal));
        QCoreApplication::quit();
    });
    std::unique_ptr<HidBackend> hid;
    SimulatedHid* sensors = nullptr;
    if (options.Scenario.empty()) {
        hid = std::make_unique<HidrawBackend>();
    } else {
        auto simulated = std::make_unique<SimulatedHid>();
        sensors = simulated.get();
        hid = std::move(simulated);
    }
    ServiceCycle cycle(std::move(hid), workDir);
    Log::Change(
        "started: korvelind " KORVELIN_VERSION ", working directory " +
        (cycle.Cycle.WorkDir.empty() ? std::string("unknown: no files are read or written") : cycle.Cycle.WorkDir) +
        (sensors ? ", simulated sensors from " + options.Scenario : ""));
    cycle.Start();
    if (sensors)
        PlayScenario(
            steps, *sensors, [] { QCoreApplication::quit(); }, &app);
    QCoreApplication::exec();
    cycle.Stop();
    folder.Release();
    mark.Delete();
    Log::Change("stopped");
    return 0;
}
