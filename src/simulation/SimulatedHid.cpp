#include "simulation/SimulatedHid.h"

#include <algorithm>
#include <cstring>

namespace {

class SimulatedDevice : public HidDevice {
public:
    explicit SimulatedDevice(std::shared_ptr<SimulatedHid::Sensor> sensor) : sensor_(std::move(sensor)) {}

    QString GetProductName() const override { return sensor_->Product; }
    QString GetVendorName() const override { return sensor_->Vendor; }
    uint16_t VendorID() const override { return sensor_->VendorId; }
    uint16_t ProductID() const override { return sensor_->ProductId; }
    uint16_t FeatureReportByteLength() const override { return sensor_->Feature; }
    QString PhysicalDeviceObjectName() const override { return sensor_->Identity; }

    void OpenFile() override {
        ++sensor_->Opens;
        open_ = sensor_->Openable;
        sensor_->Open = open_;
    }
    void CloseFile() override {
        if (!open_)
            return;
        ++sensor_->Closes;
        open_ = false;
        sensor_->Open = false;
    }
    bool GetFeature(uint8_t* buffer, int length) override {
        ++sensor_->Reads;
        if (!open_ || sensor_->Failing || length <= 0)
            return false;
        const size_t n = std::min(sensor_->Report.size(), static_cast<size_t>(length));
        std::memcpy(buffer, sensor_->Report.data(), n);
        std::memset(buffer + n, 0, static_cast<size_t>(length) - n);
        return true;
    }

private:
    std::shared_ptr<SimulatedHid::Sensor> sensor_;
    bool open_ = false;
};

}  // namespace

SimulatedHid::Sensor& SimulatedHid::Plug(const std::string& id, Sensor sensor) {
    std::erase_if(plugged_, [&](const auto& entry) { return entry.first == id; });
    sensor.Identity = QStringLiteral("sim:%1#%2").arg(QString::fromStdString(id)).arg(++plugs_);
    plugged_.emplace_back(id, std::make_shared<Sensor>(std::move(sensor)));
    if (OnChange)
        OnChange();
    return *plugged_.back().second;
}

void SimulatedHid::Plug(const std::string& id, const SensorIdentity& identity) {
    Sensor sensor;
    sensor.Product = QString::fromStdString(identity.Product);
    sensor.Vendor = QString::fromStdString(identity.Vendor);
    sensor.VendorId = identity.VendorId;
    sensor.ProductId = identity.ProductId;
    sensor.Feature = identity.Feature;
    Plug(id, std::move(sensor));
}

void SimulatedHid::SetReport(const std::string& id, const std::vector<uint8_t>& report) {
    if (Sensor* sensor = Find(id)) {
        sensor->Report = report;
        sensor->Failing = false;
    }
}

void SimulatedHid::Fail(const std::string& id) {
    if (Sensor* sensor = Find(id))
        sensor->Failing = true;
}

void SimulatedHid::Unplug(const std::string& id) {
    std::erase_if(plugged_, [&](const auto& entry) { return entry.first == id; });
    if (OnChange)
        OnChange();
}

SimulatedHid::Sensor* SimulatedHid::Find(const std::string& id) {
    for (auto& [name, sensor] : plugged_)
        if (name == id)
            return sensor.get();
    return nullptr;
}

std::vector<std::unique_ptr<HidDevice>> SimulatedHid::Enumerate() {
    std::vector<std::unique_ptr<HidDevice>> devices;
    for (auto& entry : plugged_)
        devices.push_back(std::make_unique<SimulatedDevice>(entry.second));
    return devices;
}
