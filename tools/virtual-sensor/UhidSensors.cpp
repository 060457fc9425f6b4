#include "UhidSensors.h"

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
