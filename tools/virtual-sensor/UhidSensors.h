#pragma once

#include "simulation/SimulatedSensors.h"
#include "simulation/UhidSensor.h"

#include <poll.h>
#include <map>
#include <memory>
#include <vector>

// The scenario's thermometers as devices of this machine's kernel, made through uhid.
class UhidSensors : public SimulatedSensors {
public:
    void Plug(const std::string& id, const SensorIdentity& identity) override;
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override;
    void Fail(const std::string& id) override;
    void Unplug(const std::string& id) override;

    // The kernel's requests to wait for, one entry a sensor, added to watched.
    void Watch(std::vector<pollfd>& watched) const;
    // Answers every request the kernel has queued; returns without waiting.
    void Serve();

    // Throws std::invalid_argument, saying why, for an identity uhid cannot carry.
    static void Check(const SensorIdentity& identity);

private:
    std::map<std::string, std::unique_ptr<UhidSensor>> sensors_;
};
