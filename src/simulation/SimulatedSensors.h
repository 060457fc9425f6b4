#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a simulated thermometer shows of itself to the system.
struct SensorIdentity {
    std::string Vendor, Product;  // UTF-8
    uint16_t VendorId = 0, ProductId = 0;
    uint16_t Feature = 9;  // feature report length as a reader asks it, report ID byte included
};

// Thermometers that a scenario plugs, sets, fails and unplugs by the ids it gives them: in this
// process (SimulatedHid) or as devices of the kernel (the virtual sensor). Steps on an id that is
// not plugged do nothing.
class SimulatedSensors {
public:
    virtual ~SimulatedSensors() = default;

    // Plugging an id that is present replugs it: it leaves and comes back as a new device.
    virtual void Plug(const std::string& id, const SensorIdentity& identity) = 0;
    // What a read answers from now on, from byte 0 (the report ID) on; a failing sensor answers again.
    virtual void SetReport(const std::string& id, const std::vector<uint8_t>& report) = 0;
    // Every read fails from now on, until the next report.
    virtual void Fail(const std::string& id) = 0;
    // Every read answers only after seconds from now on, as a sensor whose firmware hangs; the next
    // report or fail ends that, and a read still waiting then gets its answer at once.
    virtual void Hang(const std::string& id, double seconds) = 0;
    virtual void Unplug(const std::string& id) = 0;
};
