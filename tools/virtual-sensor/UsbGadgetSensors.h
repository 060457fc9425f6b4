#pragma once

#include "KernelSensors.h"
#include "simulation/UsbGadgetSensor.h"

// The scenario's thermometers as USB devices on dummy_hcd's virtual bus, one controller each.
class UsbGadgetSensors : public KernelSensorsOf<UsbGadgetSensor> {
public:
    void Plug(const std::string& id, const SensorIdentity& identity) override;

    // What keeps this process from putting sensorsAtOnce USB sensors on the bus together, in a
    // sentence; empty when nothing does.
    static std::string Obstacle(size_t sensorsAtOnce);
};
