#include "hid/HidDeviceController.h"

#include "hid/DeviceChanges.h"

#include <QMetaObject>

HidDeviceController::HidDeviceController(std::unique_ptr<HidBackend> backend, QObject* parent)
    : QObject(parent), backend_(std::move(backend)) {
    backend_->OnChange = [this] { QueueDeviceChange(); };
    QueueDeviceChange();
}

HidDeviceController::~HidDeviceController() {
    backend_->OnChange = nullptr;
    for (auto& device : known_)
        device->CloseFile();
}

void HidDeviceController::QueueDeviceChange() {
    if (queued_)
        return;
    queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            queued_ = false;
            DeviceChange();
        },
        Qt::QueuedConnection);
}

void HidDeviceController::DeviceChange() {
    // A handler may run a nested event loop (a message box); a change noticed meanwhile is handled
    // once the current pass has finished, so the list is never changed under our feet.
    if (inDeviceChange_) {
        changedMeanwhile_ = true;
        return;
    }
    inDeviceChange_ = true;
    do {
        changedMeanwhile_ = false;
        HidDevicesPresent found = backend_->Enumerate();
        std::vector<std::unique_ptr<HidDevice>>& present = found.Devices;
        std::vector<QString> knownNames, presentNames;
        for (const auto& device : known_)
            knownNames.push_back(device->PhysicalDeviceObjectName());
        for (const auto& device : present)
            presentNames.push_back(device->PhysicalDeviceObjectName());
        const DeviceChanges changes = CompareDevices(knownNames, presentNames);

        for (size_t index : changes.Removed) {
            const std::shared_ptr<HidDevice> gone = std::move(known_[index]);
            known_.erase(known_.begin() + static_cast<std::ptrdiff_t>(index));
            gone->CloseFile();
            if (OnRemoval)
                OnRemoval(*gone);
        }
        for (size_t index : changes.Arrived) {
            known_.push_back(std::move(present[index]));
            if (OnArrival)
                OnArrival(*known_.back());
        }
        TellRefusals(found);
    } while (changedMeanwhile_);
    inDeviceChange_ = false;
}

void HidDeviceController::TellRefusals(const HidDevicesPresent& found) {
    std::map<QString, int> now;
    for (const HidRefusal& refusal : found.Refused) {
        const QString identity = refusal.Device->PhysicalDeviceObjectName();
        const auto before = refused_.find(identity);
        if ((before == refused_.end() || before->second != refusal.Error) && OnRefusal)
            OnRefusal(refusal);
        now[identity] = refusal.Error;
    }
    // A look that cannot tell yet whether a device is refused keeps what was told of it; one that
    // left, or was opened to us, is forgotten.
    for (const QString& identity : found.Pending)
        if (const auto before = refused_.find(identity); before != refused_.end())
            now.insert(*before);
    refused_ = std::move(now);
}
