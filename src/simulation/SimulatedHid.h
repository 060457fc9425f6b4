#pragma once

#include "hid/HidBackend.h"
#include "simulation/SimulatedSensors.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A HID system made of simulated thermometers, for the demo and the tests. Devices are plugged,
// answer, fail, hang and leave when told to. Reads may come from another thread than the steps.
class SimulatedHid : public HidBackend, public SimulatedSensors {
public:
    struct Sensor {
        QString Product, Vendor;
        uint16_t VendorId = 0, ProductId = 0;
        uint16_t Feature = 9;
        std::vector<uint8_t> Report;  // what a read answers, from byte 0 on
        // When set, what a read answers instead, asked at the read, on the reading thread.
        std::function<std::vector<uint8_t>()> Live;
        bool Failing = false;
        double HangSeconds = 0;  // how long each read waits before it answers
        bool Openable = true;
        // When set, the system refuses the device with this errno: it is listed only as refused,
        // as a hidraw node this process may not open. Read at each look, so it may change.
        int Refusal = 0;
        bool SettingUp = false;  // while set, its refusal may still change: it is listed as pending
        QString Identity;
        QString Port;                          // the USB port it is plugged into; none when empty
        int Opens = 0, Closes = 0, Reads = 0;  // what the program did to it, for the tests
        bool Open = false;
        bool Present = true;
    };

    // A read still waiting on a hung sensor fails at once: its devices are gone with the system.
    ~SimulatedHid() override;

    // Plugging an id that is present replugs it: it leaves and comes back as a new device. The
    // sensor lives as long as this object, so what the program did to it can be asked after it left.
    Sensor& Plug(const std::string& id, Sensor sensor);
    Sensor* Find(const std::string& id);

    void Plug(const std::string& id, const SensorIdentity& identity) override;
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override;
    void Fail(const std::string& id) override;
    void Hang(const std::string& id, double seconds) override;
    void Unplug(const std::string& id) override;

    HidDevicesPresent Enumerate() override;

    // How many reads wait on a hung sensor now, from whichever thread they came.
    static int HeldReads();

private:
    void Remove(const std::string& id);

    std::vector<std::pair<std::string, std::shared_ptr<Sensor>>> plugged_;  // in plug order
    std::vector<std::shared_ptr<Sensor>> everPlugged_;
    int plugs_ = 0;
};
