// Virtual USB thermometers for trying the program without the hardware. Each plugged sensor is a
// HID device of this machine's own kernel, so the program finds, reads and loses it exactly as it
// would a real one: made through uhid, or with --usb a USB device on dummy_hcd's virtual bus, which
// carries every string and USB's own timing. With a scenario file the sensors follow the file;
// without one a single thermometer drifts around 22-24 degrees until the tool is stopped.
#include "UhidSensors.h"
#include "UsbGadgetSensors.h"
#include "simulation/Scenario.h"
#include "simulation/ScenarioPlayer.h"
#include "simulation/Thermometer.h"
#include "simulation/UsbGadgetLeftovers.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* Name = "korvelin-virtual-sensor";

// Everything a scenario asks must be possible before the first sensor is plugged, so a mistake in
// the file never leaves half a scenario played.
bool Feasible(const std::vector<ScenarioStep>& steps, bool usb) {
    for (const ScenarioStep& step : steps) {
        if (step.What != ScenarioStep::Action::Plug)
            continue;
        try {
            if (usb)
                UsbGadgetSensor::Check(step.Sensor());
            else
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

// The most sensors the time-ordered steps have plugged at one moment.
size_t MostAtOnce(const std::vector<ScenarioStep>& steps) {
    std::set<std::string> present;
    size_t most = 0;
    for (const ScenarioStep& step : steps) {
        if (step.What == ScenarioStep::Action::Quit)
            break;
        if (step.What == ScenarioStep::Action::Plug)
            present.insert(step.Id);
        else if (step.What == ScenarioStep::Action::Unplug)
            present.erase(step.Id);
        most = std::max(most, present.size());
    }
    return most;
}

bool UsbUsable(size_t sensorsAtOnce) {
    for (const std::string& name : RemoveUsbGadgetLeftovers())
        std::cerr << Name << ": took back the USB gadget " << name << ", left behind by a killed " << Name << "\n";
    const std::string obstacle = UsbGadgetSensors::Obstacle(sensorsAtOnce);
    if (obstacle.empty())
        return true;
    std::cerr << Name << ": " << obstacle << "\n"
              << "  Virtual USB sensors need root rights and the modules dummy_hcd, libcomposite and usb_f_fs:\n"
              << "    sudo modprobe -a dummy_hcd libcomposite usb_f_fs\n"
              << "  (first 'sudo modprobe dummy_hcd num=2' for two sensors at once).\n";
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

// Plays the time-ordered steps at their times and answers the kernel's requests until a quit step
// or a stop signal.
void Play(const std::vector<ScenarioStep>& steps, bool drifting, KernelSensors& sensors) {
    const int stop = StopSignals();
    const Clock::time_point start = Clock::now();
    size_t next = 0;
    for (;;) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        for (; next < steps.size() && steps[next].Seconds <= elapsed; ++next)
            if (!CarryStep(steps[next], sensors))
                return;
        if (drifting)
            sensors.SetReport(DriftingThermometerId, ThermometerReport(DriftingTemperature(elapsed)));

        int timeout = drifting ? 1000 : -1;
        const auto wakeWithin = [&](double seconds) {
            const int due = static_cast<int>(std::clamp(std::ceil(seconds * 1000), 0.0, double(INT_MAX)));
            timeout = timeout < 0 ? due : std::min(timeout, due);
        };
        if (next < steps.size())
            wakeWithin(steps[next].Seconds - elapsed);
        if (const std::optional<double> answer = sensors.SecondsToNextAnswer())
            wakeWithin(*answer);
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
    const bool usb = argc > 1 && std::string(argv[1]) == "--usb";
    const int given = argc - (usb ? 2 : 1);
    const char* scenario = given == 1 ? argv[argc - 1] : nullptr;
    if (given > 1 || (scenario != nullptr && scenario[0] == '-')) {
        std::cerr << "usage: " << Name << " [--usb] [SCENARIO]\n";
        return 2;
    }
    std::vector<ScenarioStep> steps;
    if (scenario != nullptr) {
        try {
            steps = LoadScenario(scenario);
        } catch (const std::exception& error) {
            std::cerr << Name << ": " << scenario << ": " << error.what() << "\n";
            return 2;
        }
    } else {
        const SensorIdentity thermometer = DriftingThermometer();
        ScenarioStep plug;
        plug.What = ScenarioStep::Action::Plug;
        plug.Id = DriftingThermometerId;
        if (usb)
            plug.Vendor = thermometer.Vendor;  // uhid carries no manufacturer string
        plug.Product = thermometer.Product;
        plug.VendorId = thermometer.VendorId;
        plug.ProductId = thermometer.ProductId;
        plug.Feature = thermometer.Feature;
        steps.push_back(plug);
    }
    std::stable_sort(steps.begin(), steps.end(),
                     [](const ScenarioStep& a, const ScenarioStep& b) { return a.Seconds < b.Seconds; });
    if (!Feasible(steps, usb) || !(usb ? UsbUsable(MostAtOnce(steps)) : UhidUsable()))
        return 2;

    try {
        // Declared in the try, so the sensors leave before the error is told.
        std::unique_ptr<KernelSensors> sensors;
        if (usb)
            sensors = std::make_unique<UsbGadgetSensors>();
        else
            sensors = std::make_unique<UhidSensors>();
        Play(steps, scenario == nullptr, *sensors);
    } catch (const std::exception& error) {
        std::cerr << Name << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
