// Virtual USB thermometers for trying the program without the hardware. Each plugged sensor is a
// HID device of this machine's own kernel, made through uhid, so the program finds, reads and
// loses it exactly as it would a real one. With a scenario file the sensors follow the file;
// without one a single thermometer drifts around 22-24 degrees until the tool is stopped.
#include "UhidSensors.h"
#include "simulation/Scenario.h"
#include "simulation/ScenarioPlayer.h"
#include "simulation/Thermometer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* Name = "korvelin-virtual-sensor";

// Everything a scenario asks must be possible before the first sensor is plugged, so a mistake in
// the file never leaves half a scenario played.
bool Feasible(const std::vector<ScenarioStep>& steps) {
    for (const ScenarioStep& step : steps) {
        if (step.What != ScenarioStep::Action::Plug)
            continue;
        try {
            UhidSensors::Check(step.Sensor());
        } catch (const std::invalid_argument& refusal) {
            std::cerr << Name << ": line " << step.Line << ": " << refusal.what() << "\n";
            return false;
        }
    }
    return true;
}

bool UhidUsable() {
    const int fd = open(UhidSensor::Path, O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return true;
    }
    std::cerr << Name << ": cannot open " << UhidSensor::Path << ": " << std::strerror(errno) << "\n"
              << "  Virtual sensors need the uhid module ('modprobe uhid') and root rights.\n";
    return false;
}

int StopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, signal);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    return signalfd(-1, &stops, SFD_CLOEXEC);
}

// Plays the steps at their times and answers the kernel's requests until a quit step or a stop
// signal. The sensors are destroyed on the way out, whatever ends the loop.
void Play(std::vector<ScenarioStep> steps, bool drifting) {
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScenarioStep& a, const ScenarioStep& b) { return a.Seconds < b.Seconds; });
    const int stop = StopSignals();
    const Clock::time_point start = Clock::now();
    UhidSensors sensors;
    size_t next = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        for (; next < steps.size() && steps[next].Seconds <= elapsed; ++next)
            if (!CarryStep(steps[next], sensors))
                return;
        if (drifting)
            sensors.SetReport(DriftingThermometerId, ThermometerReport(DriftingTemperature(elapsed)));

        int timeout = drifting ? 1000 : -1;
        if (next < steps.size()) {
            const int due = static_cast<int>(std::ceil((steps[next].Seconds - elapsed) * 1000));
            timeout = timeout < 0 ? due : std::min(timeout, due);
        }
        std::vector<pollfd> watched{{stop, POLLIN, 0}};
        sensors.Watch(watched);
        if (poll(watched.data(), watched.size(), timeout) < 0 && errno != EINTR)
            throw UhidError("poll", errno);
        if (watched[0].revents)
            return;
        sensors.Serve();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::cerr << "usage: " << Name << " [SCENARIO]\n";
        return 2;
    }
    std::vector<ScenarioStep> steps;
    if (argc == 2) {
        try {
            steps = LoadScenario(argv[1]);
        } catch (const ScenarioError& error) {
            std::cerr << Name << ": " << argv[1] << ": " << error.what() << "\n";
            return 2;
        }
    } else {
        const SensorIdentity thermometer = DriftingThermometer();
        ScenarioStep plug;
        plug.What = ScenarioStep::Action::Plug;
        plug.Id = DriftingThermometerId;
        plug.Product = thermometer.Product;  // uhid carries no manufacturer string
        plug.VendorId = thermometer.VendorId;
        plug.ProductId = thermometer.ProductId;
        plug.Feature = thermometer.Feature;
        steps.push_back(plug);
    }
    if (!Feasible(steps) || !UhidUsable())
        return 2;

    try {
        Play(std::move(steps), argc == 1);
    } catch (const std::exception& error) {
        std::cerr << Name << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
