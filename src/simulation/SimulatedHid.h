#pragma once

#include "hid/HidBackend.h"
#include "simulation/SimulatedSensors.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A HID system made of simulated thermometers, for the demo and the tests. Devices are plugged,
// answer, fail and leave when told to.
class SimulatedHid : public HidBackend, public SimulatedSensors {
public:
    struct Sensor {
        QString Product, Vendor;
        uint16_t VendorId = 0, ProductId = 0;
        uint16_t Feature = 9;
        std::vector<uint8_t> Report;  // what a read answers, from byte 0 on
        bool Failing = false;
        bool Openable = true;
        QString Identity;
        int Opens = 0, Closes = 0, Reads = 0;  // what the program did to it, for the tests
        bool Open = false;
    };

    // Plugging an id that is present replugs it: it leaves and comes back as a new device.
    Sensor& Plug(const std::string& id, Sensor sensor);
    Sensor* Find(const std::string& id);

    void Plug(const std::string& id, const SensorIdentity& identity) override;
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override;
    void Fail(const std::string& id) override;
    void Unplug(const std::string& id) override;

    std::vector<std::unique_ptr<HidDevice>> Enumerate() override;

private:
    std::vector<std::pair<std::string, std::shared_ptr<Sensor>>> plugged_;  // in plug order
    int plugs_ = 0;
};
