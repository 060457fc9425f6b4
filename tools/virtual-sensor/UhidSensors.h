#pragma once

#include "KernelSensors.h"
#include "simulation/UhidSensor.h"

#include <map>
#include <memory>
#include <optional>

// The scenario's thermometers as devices of this machine's kernel, made through uhid.
class UhidSensors : public KernelSensors {
public:
    void Plug(const std::string& id, const SensorIdentity& identity) override;
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override;
    void Fail(const std::string& id) override;
    void Hang(const std::string& id, double seconds) override;
    void Unplug(const std::string& id) override;

    void Watch(std::vector<pollfd>& watched) const override;
    void Serve() override;
    std::optional<double> SecondsToNextAnswer() const override;

    // Throws std::invalid_argument, saying why, for an identity uhid cannot carry.
    static void Check(const SensorIdentity& identity);

private:
    std::map<std::string, std::unique_ptr<UhidSensor>> sensors_;
};
