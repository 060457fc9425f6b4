#pragma once

#include "hid/HidBackend.h"

#include <QString>
#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

// One hidraw device as the system lists it, also when this user may not open it.
struct HidrawListing {
    std::unique_ptr<HidDevice> Device;
    QString Node;
    bool Openable = false;
    // Why it cannot be opened (errno), once udev has set the node up; 0 while it may still change.
    int Refusal = 0;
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
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
};
