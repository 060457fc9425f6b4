#pragma once

#include "hid/HidBackend.h"

#include <QString>
#include <memory>
#include <set>

struct udev;
struct udev_monitor;
struct udev_queue;
class QSocketNotifier;

// One hidraw device as the system lists it, also when this user may not open it.
struct HidrawListing {
    std::unique_ptr<HidDevice> Device;
    QString Node;
    bool Openable = false;
    int Error = 0;  // why it cannot be opened (errno); 0 when it can
};

// Every hidraw device present, each node once, in enumeration order.
std::vector<HidrawListing> ListHidrawDevices();

// The HID devices of a Linux system: hidapi's hidraw backend lists and reads them, a udev monitor
// tells when they come and go.
class HidrawBackend : public HidBackend {
public:
    HidrawBackend();
    ~HidrawBackend() override;

    HidDevicesPresent Enumerate() override;

private:
    void NoteDevicesSetUpBefore();

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    udev_queue* queue_ = nullptr;
    std::unique_ptr<QSocketNotifier> queueNotifier_;  // while the devices present wait for udev to be idle
    // The identities of the devices udev has set up: those its monitor announced and those it had
    // set up before. A reused node name is another identity.
    std::set<QString> setUp_;
};
