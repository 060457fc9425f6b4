#include "UsbGadgetSensors.h"

#include <unistd.h>
#include <fstream>
#include <iostream>

namespace {

// FunctionFS registers its file system only once its first function exists, so the module is what
// tells.
bool FunctionFsKnown() {
    if (access("/sys/module/usb_f_fs", F_OK) == 0)
        return true;
    std::ifstream filesystems("/proc/filesystems");
    std::string line;
    while (std::getline(filesystems, line))
        if (line.ends_with("\tfunctionfs"))
            return true;
    return false;
}

}  // namespace

std::string UsbGadgetSensors::Obstacle(size_t sensorsAtOnce) {
    const std::string root = UsbGadgetSensor::GadgetRoot;
    if (access(root.c_str(), F_OK) != 0)
        return root + " is missing: libcomposite is not loaded, or configfs is not mounted";
    if (access(root.c_str(), W_OK) != 0)
        return "cannot make USB gadgets in " + root + ": only root may";
    if (!FunctionFsKnown())
        return "the kernel knows no FunctionFS: usb_f_fs is not loaded";
    const size_t controllers = UsbGadgetSensor::Controllers().size();
    if (controllers == 0)
        return "there is no dummy USB controller: dummy_hcd is not loaded";
    if (controllers < sensorsAtOnce)
        return "the scenario has " + std::to_string(sensorsAtOnce) + " sensors plugged at once, and dummy_hcd has " +
               std::to_string(controllers) + " controller" + (controllers == 1 ? "" : "s") +
               ", one a sensor; load it with num=" + std::to_string(sensorsAtOnce) +
               " ('sudo modprobe -r dummy_hcd && sudo modprobe dummy_hcd num=" + std::to_string(sensorsAtOnce) + "')";
    return {};
}

void UsbGadgetSensors::Plug(const std::string& id, const SensorIdentity& identity) {
    sensors_.erase(id);
    auto sensor = std::make_unique<UsbGadgetSensor>(identity);
    std::cout << id << ": plugged \"" << identity.Vendor << "\" \"" << identity.Product << "\", vendor id "
              << identity.VendorId << ", product id " << identity.ProductId << ", feature report " << identity.Feature
              << " bytes, on " << sensor->Controller() << std::endl;
    sensors_[id] = std::move(sensor);
}
