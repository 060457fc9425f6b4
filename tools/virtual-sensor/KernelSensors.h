#pragma once

#include "simulation/SimulatedSensors.h"

#include <poll.h>
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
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

// The scenario's sensors by id, each a Sensor device: everything but plugging one in, which each
// kind of device does its own way.
template <typename Sensor>
class KernelSensorsOf : public KernelSensors {
public:
    void SetReport(const std::string& id, const std::vector<uint8_t>& report) override {
        if (auto found = sensors_.find(id); found != sensors_.end())
            found->second->SetReport(report);
    }
    void Fail(const std::string& id) override {
        if (auto found = sensors_.find(id); found != sensors_.end())
            found->second->SetFailing(true);
    }
    void Hang(const std::string& id, double seconds) override {
        if (auto found = sensors_.find(id); found != sensors_.end())
            found->second->SetHang(seconds);
    }
    void Unplug(const std::string& id) override {
        if (sensors_.erase(id))
            std::cout << id << ": unplugged" << std::endl;
    }

    void Watch(std::vector<pollfd>& watched) const override {
        for (const auto& [id, sensor] : sensors_)
            watched.push_back({sensor->Fd(), POLLIN, 0});
    }
    void Serve() override {
        for (auto& [id, sensor] : sensors_)
            sensor->Serve();
    }
    std::optional<double> SecondsToNextAnswer() const override {
        std::optional<double> first;
        for (const auto& [id, sensor] : sensors_)
            if (const std::optional<double> next = sensor->SecondsToNextAnswer())
                first = first ? std::min(*first, *next) : *next;
        return first;
    }

protected:
    std::map<std::string, std::unique_ptr<Sensor>> sensors_;
};
