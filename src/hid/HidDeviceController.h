#pragma once

#include "hid/HidBackend.h"

#include <QObject>
#include <QString>
#include <functional>
#include <map>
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
    // A device present that cannot be opened: told once, and again only when its reason changes.
    // A replugged device is another device.
    std::function<void(const HidRefusal&)> OnRefusal;
    // The backend's: why devices that come and go later are not noticed; empty when they are.
    const QString& WatchFailure() const { return backend_->WatchFailure; }

private:
    void QueueDeviceChange();
    void DeviceChange();
    void TellRefusals(const HidDevicesPresent& found);

    std::unique_ptr<HidBackend> backend_;
    // In arrival order. Shared, so that a read still running on a device that has left keeps it alive.
    std::vector<std::shared_ptr<HidDevice>> known_;
    std::map<QString, int> refused_;  // identity of each device told refused and still present, and its errno
    bool queued_ = false;
    bool inDeviceChange_ = false;
    bool changedMeanwhile_ = false;
};
