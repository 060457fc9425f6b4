#pragma once

#include <QString>
#include <vector>

// What changed between the devices the controller knows and those present now.
struct DeviceChanges {
    std::vector<size_t> Removed;  // indices into known, last-arrived first
    std::vector<size_t> Arrived;  // indices into present, in enumeration order, each identity once
};

// known: identities in arrival order; present: identities in enumeration order (may repeat).
DeviceChanges CompareDevices(const std::vector<QString>& known, const std::vector<QString>& present);
