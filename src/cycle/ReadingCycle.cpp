#include "cycle/ReadingCycle.h"

#include "hid/FeatureReader.h"
#include "hid/HidDevice.h"
#include "hid/HidDeviceController.h"
#include "os/Timer.h"

#include <utility>

ReadingCycle::ReadingCycle(std::unique_ptr<HidBackend> hid, CycleFace& face)
    : HidDeviceController(new ::HidDeviceController(std::move(hid), &components_)),
      TimerGetTemp(new Timer(&components_, false, 2000)),
      Reader(new FeatureReader(&components_)),
      TimerStale(new Timer(&components_, false, 1000)),
      face_(face) {
    TimerGetTemp->OnTimer = [this] { Guard([this] { TimerGetTempTimer(TimerGetTemp); }); };
    TimerStale->OnTimer = [this] { Guard([this] { CheckStaleAlarm(); }); };
    HidDeviceController->OnArrival = [this](HidDevice& device) {
        Guard([this, &device] { HidDeviceControllerArrival(&device); });
    };
    HidDeviceController->OnRemoval = [this](HidDevice& device) {
        Guard([this, &device] { HidDeviceControllerRemoval(&device); });
    };
}

ReadingCycle::~ReadingCycle() = default;

void ReadingCycle::StopCycle() {
    if (std::exchange(stopped_, true))
        return;
    ++watchChanges_;
    readingAt_.reset();
    if (Device)
        Device->CloseFile();
    // Nothing is watched or read after the end, not even at a device notice or a tick the event loop
    // still delivers before it stops.
    Device = nullptr;
    TimerGetTemp->SetEnabled(false);
    TimerStale->SetEnabled(false);
    Tell([](CycleObserver& output) { output.Stopped(); });
}
