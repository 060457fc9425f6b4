#pragma once

#include "KernelSensors.h"
#include "simulation/UhidSensor.h"

// The scenario's thermometers as devices of this machine's kernel, made through uhid.
class UhidSensors : public KernelSensorsOf<UhidSensor> {
public:
    void Plug(const std::string& id, const SensorIdentity& identity) override;

    // Throws std::invalid_argument, saying why, for an identity uhid cannot carry.
    static void Check(const SensorIdentity& identity);
};
