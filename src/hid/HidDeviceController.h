#pragma once

#include "hid/HidBackend.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

// Reports every HID device as it arrives and leaves. The first report of the devices present comes
// once the event loop runs, so handlers set up before then see every device.
class HidDeviceController : public QObject {
public:
    explicit HidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent = nullptr);
    ~HidDeviceController() override;

    std::function<void(HidDevice&)> OnArrival;
    std::function<void(HidDevice&)> OnRemoval;

private:
    void QueueDeviceChange();
    void DeviceChange();

    std::unique_ptr<HidBackend> backend_;
    // In arrival order. Shared, so that a read still running on a device that has left keeps it alive.
    std::vector<std::shared_ptr<HidDevice>> known_;
    bool queued_ = false;
    bool inDeviceChange_ = false;
    bool changedMeanwhile_ = false;
};
