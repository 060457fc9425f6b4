#include "UhidSensors.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>

namespace {

UhidSensor::Identity UhidIdentity(const SensorIdentity& identity) {
    return {identity.Product, identity.VendorId, identity.ProductId, identity.Feature, {}};
}

}  // namespace

void UhidSensors::Check(const SensorIdentity& identity) {
    if (!identity.Vendor.empty())
        throw std::invalid_argument("vendor=\"" + identity.Vendor +
                                    "\": a uhid device has no manufacturer string, so a virtual "
                                    "sensor's vendor text is always empty; leave vendor= out");
    UhidSensor::Check(UhidIdentity(identity));
}

void UhidSensors::Plug(const std::string& id, const SensorIdentity& identity) {
    sensors_.erase(id);
    sensors_[id] = std::make_unique<UhidSensor>(UhidIdentity(identity));
    std::cout << id << ": plugged \"" << identity.Product << "\", vendor id " << identity.VendorId << ", product id "
              << identity.ProductId << ", feature report " << identity.Feature << " bytes" << std::endl;
}

void UhidSensors::SetReport(const std::string& id, const std::vector<uint8_t>& report) {
    if (auto found = sensors_.find(id); found != sensors_.end())
        found->second->SetReport(report);
}

void UhidSensors::Fail(const std::string& id) {
    if (auto found = sensors_.find(id); found != sensors_.end())
        found->second->SetFailing(true);
}

void UhidSensors::Hang(const std::string& id, double seconds) {
    if (auto found = sensors_.find(id); found != sensors_.end())
        found->second->SetHang(seconds);
}

std::optional<double> UhidSensors::SecondsToNextAnswer() const {
    std::optional<double> first;
    for (const auto& [id, sensor] : sensors_)
        if (const std::optional<double> next = sensor->SecondsToNextAnswer())
            first = first ? std::min(*first, *next) : *next;
    return first;
}

void UhidSensors::Unplug(const std::string& id) {
    if (sensors_.erase(id))
        std::cout << id << ": unplugged" << std::endl;
}

void UhidSensors::Watch(std::vector<pollfd>& watched) const {
    for (const auto& [id, sensor] : sensors_)
        watched.push_back({sensor->Fd(), POLLIN, 0});
}

void UhidSensors::Serve() {
    for (auto& [id, sensor] : sensors_)
        sensor->Serve();
}
