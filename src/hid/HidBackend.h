#pragma once

#include "hid/HidDevice.h"

#include <functional>
#include <memory>
#include <vector>

// What a HID backend offers the controller: the devices present now, in the system's order, and a
// notice whenever that set may have changed.
class HidBackend {
public:
    virtual ~HidBackend() = default;

    // Every device present now that could be opened, each once, in enumeration order.
    virtual std::vector<std::unique_ptr<HidDevice>> Enumerate() = 0;
    // Called by the backend on the GUI thread whenever devices may have come or gone.
    std::function<void()> OnChange;
};
