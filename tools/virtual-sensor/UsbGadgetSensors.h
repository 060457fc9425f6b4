#pragma once

#include "KernelSensors.h"
#include "simulation/UsbGadgetSensor.h"

#include <map>
#include <memory>

// The scenario's thermometers as USB devices on dummy_hcd's virtual bus, one controller each.
class UsbGadgetSensors : public KernelSensors {
public:
    void Plug(const std::string& id, const SensorIdentity& identity) override;
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override;
    void Fail(const std::string& id) override;
    void Hang(const std::string& id, double seconds) override;
    void Unplug(const std::string& id) override;

    void Watch(std::vector<pollfd>& watched) const override;
    void Serve() override;
    std::optional<double> SecondsToNextAnswer() const override;

    // What keeps this process from putting sensorsAtOnce USB sensors on the bus together, in a
    // sentence; empty when nothing does.
    static std::string Obstacle(size_t sensorsAtOnce);

private:
    std::map<std::string, std::unique_ptr<UsbGadgetSensor>> sensors_;
};
