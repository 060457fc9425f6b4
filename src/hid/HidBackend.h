#pragma once

#include "hid/HidDevice.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// A device present that this process may not open, with the system's reason.
struct HidRefusal {
    std::unique_ptr<HidDevice> Device;  // what it tells of itself; never opened
    QString Node;                       // where the system keeps it, as /dev/hidraw3
    int Error = 0;                      // the errno of the refusal: EACCES, or EPERM from a device list
};

// What the backend finds at one look.
struct HidDevicesPresent {
    std::vector<std::unique_ptr<HidDevice>> Devices;  // those that could be opened, each once, in enumeration order
    std::vector<HidRefusal> Refused;                  // those refused for good, each once
    // The identities of those refused now that the system may still open to us once it has set
    // them up: neither told nor forgotten yet.
    std::vector<QString> Pending;
};

// What a HID backend offers the controller: the devices present now, in the system's order, and a
// notice whenever that set may have changed.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    virtual HidDevicesPresent Enumerate() = 0;
    // Called by the backend on the GUI thread whenever devices may have come or gone.
    std::function<void()> OnChange;
    // Why OnChange is never called, set at construction ("udev_new: Cannot allocate memory"): the
    // devices present at the start are all there ever are. Empty when changes are noticed.
    QString WatchFailure;
};
