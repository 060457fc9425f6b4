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
    std::vector<std::unique_ptr<HidDevice>> known_;  // in arrival order
    bool queued_ = false;
    bool inDeviceChange_ = false;
    bool changedMeanwhile_ = false;
};
