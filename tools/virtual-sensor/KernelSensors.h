#pragma once

#include "simulation/SimulatedSensors.h"

#include <poll.h>
#include <optional>
#include <vector>

// Thermometers that are devices of this machine's kernel: the kernel asks them for their reports,
// and the tool's loop answers.
class KernelSensors : public SimulatedSensors {
public:
    // The kernel's requests to wait for, added to watched.
    virtual void Watch(std::vector<pollfd>& watched) const = 0;
    // Answers every request the kernel has made and every held answer that is due; returns
    // without waiting.
    virtual void Serve() = 0;
    // How long until the first answer held by a hung sensor is due; none while none is held.
    virtual std::optional<double> SecondsToNextAnswer() const = 0;
};
