/*
 * Simulates a HID system in memory: steps change shared sensor records, and the device objects
 * handed out by an enumeration answer opens and reads from those same records. One mutex for the
 * whole program covers the state that reads and steps share, and one condition variable wakes
 * reads held by a hung sensor when a step changes it. A device keeps its record alive through a
 * shared pointer, so it can outlast an unplug and then fails its reads.
 */
#include "simulation/SimulatedHid.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Guards what a read takes from the sensors against the steps that change them. Never destroyed: a
// read abandoned on a hung sensor still waits on them while the program ends, and destroying a
// condition variable that is waited on would hold the exit until the read gave up.
std::mutex& sensorsMutex = *new std::mutex;
std::condition_variable& sensorsChanged = *new std::condition_variable;
// Guarded by sensorsMutex and counted over all SimulatedHid objects together.
int heldReads = 0;

// The getters take no lock: the steps in SimulatedHid write none of these fields once a plug has
// put the sensor on the list.
class SimulatedDevice : public HidDevice {
public:
    explicit SimulatedDevice(std::shared_ptr<SimulatedHid::Sensor> sensor) : sensor_(std::move(sensor)) {}

    QString GetProductName() const override { return sensor_->Product; }
    QString GetVendorName() const override { return sensor_->Vendor; }
    uint16_t VendorID() const override { return sensor_->VendorId; }
    uint16_t ProductID() const override { return sensor_->ProductId; }
    uint16_t FeatureReportByteLength() const override { return sensor_->Feature; }
    QString PhysicalDeviceObjectName() const override { return sensor_->Identity; }
    QString Port() const override { return sensor_->Port; }

protected:
    QString Open() override {
        std::lock_guard lock(sensorsMutex);
        ++sensor_->Opens;
        open_ = sensor_->Openable;
        sensor_->Open = open_;
        return open_ ? QString() : QStringLiteral("the simulated sensor cannot be opened");
    }
    void Close() override {
        std::lock_guard lock(sensorsMutex);
        // Closes thus counts only closes that follow a successful open, while Opens also counts
        // failed attempts.
        if (!open_)
            return;
        ++sensor_->Closes;
        open_ = false;
        sensor_->Open = false;
    }
    QString ReadFeature(uint8_t* buffer, int length) override {
        std::unique_lock lock(sensorsMutex);
        ++sensor_->Reads;
        if (!open_)
            return QStringLiteral("the device is not open");
        if (length <= 0)
            return QStringLiteral("the device has no feature report");
        const SimulatedHid::Sensor& sensor = *sensor_;
        if (sensor.HangSeconds > 0) {
            ++heldReads;
            // The wait lets go of the mutex, so steps can run meanwhile, and holds it again before
            // the count is lowered. A report or fail sets HangSeconds to 0 and an unplug clears
            // Present; each ends the wait early. Otherwise the time runs out and the read is
            // answered as usual.
            sensorsChanged.wait_for(lock, std::chrono::duration<double>(sensor.HangSeconds),
                                    [&] { return sensor.HangSeconds == 0 || !sensor.Present; });
            --heldReads;
        }
        // Tested after the wait, because the sensor may have left or begun to fail during it.
        if (!sensor.Present)
            return QStringLiteral("the simulated sensor has left");
        if (sensor.Failing)
            return QStringLiteral("the simulated sensor fails");
        // Live runs with sensorsMutex held, so it must not call anything that locks it, such as
        // SetReport: the mutex is not recursive.
        const std::vector<uint8_t> report = sensor.Live ? sensor.Live() : sensor.Report;
        // A longer report is cut to the buffer and a shorter one filled with zeros: 4 bytes into a
        // length of 9 leave 5 zeros.
        const size_t n = std::min(report.size(), static_cast<size_t>(length));
        std::copy_n(report.begin(), n, buffer);
        std::fill(buffer + n, buffer + length, 0);
        return {};
    }

private:
    std::shared_ptr<SimulatedHid::Sensor> sensor_;
    bool open_ = false;
};

}  // namespace

// Only marks the sensors and wakes the reads, without waiting for them; each device's shared
// pointer keeps its record valid until the read is done.
SimulatedHid::~SimulatedHid() {
    std::lock_guard lock(sensorsMutex);
    for (auto& [name, sensor] : plugged_)
        sensor->Present = false;
    sensorsChanged.notify_all();
}

SimulatedHid::Sensor& SimulatedHid::Plug(const std::string& id, Sensor sensor) {
    // Remove rather than Unplug, so that a replug calls OnChange once, with the new sensor already
    // listed.
    Remove(id);
    // The running number makes each plugging a new device: "s1" plugged first is sim:s1#1 and,
    // replugged next, sim:s1#2.
    sensor.Identity = QStringLiteral("sim:%1#%2").arg(QString::fromStdString(id)).arg(++plugs_);
    // This list is never shortened, and growing it moves only the pointers, so the returned
    // reference stays valid after an unplug.
    everPlugged_.push_back(std::make_shared<Sensor>(std::move(sensor)));
    plugged_.emplace_back(id, everPlugged_.back());
    // Called with the mutex free, so the handler may itself call methods that lock it.
    if (OnChange)
        OnChange();
    return *everPlugged_.back();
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
    std::lock_guard lock(sensorsMutex);
    // Find gives null for an id that is not plugged, and the step then changes nothing.
    if (Sensor* sensor = Find(id)) {
        sensor->Report = report;
        sensor->Failing = false;
        sensor->HangSeconds = 0;
    }
    sensorsChanged.notify_all();
}

void SimulatedHid::Fail(const std::string& id) {
    std::lock_guard lock(sensorsMutex);
    if (Sensor* sensor = Find(id)) {
        sensor->Failing = true;
        sensor->HangSeconds = 0;
    }
    sensorsChanged.notify_all();
}

void SimulatedHid::Hang(const std::string& id, double seconds) {
    std::lock_guard lock(sensorsMutex);
    if (Sensor* sensor = Find(id))
        sensor->HangSeconds = seconds;
}

void SimulatedHid::Unplug(const std::string& id) {
    Remove(id);
    if (OnChange)
        OnChange();
}

void SimulatedHid::Remove(const std::string& id) {
    std::lock_guard lock(sensorsMutex);
    for (auto& [name, sensor] : plugged_)
        if (name == id)
            sensor->Present = false;
    std::erase_if(plugged_, [&](const auto& entry) { return entry.first == id; });
    sensorsChanged.notify_all();
}

int SimulatedHid::HeldReads() {
    std::lock_guard lock(sensorsMutex);
    return heldReads;
}

// Takes no lock itself, because SetReport, Fail and Hang call it while they hold the mutex.
SimulatedHid::Sensor* SimulatedHid::Find(const std::string& id) {
    for (auto& [name, sensor] : plugged_)
        if (name == id)
            return sensor.get();
    return nullptr;
}

HidDevicesPresent SimulatedHid::Enumerate() {
    HidDevicesPresent present;
    for (auto& [name, sensor] : plugged_) {
        // Each look makes new device objects over the same records, so the open state of one
        // object is not passed on to the next. A pending sensor is told by its identity alone and
        // its object is dropped.
        auto device = std::make_unique<SimulatedDevice>(sensor);
        // A simulated system has no nodes; the identity tells the device.
        if (sensor->Refusal && sensor->SettingUp)
            present.Pending.push_back(sensor->Identity);
        else if (sensor->Refusal)
            present.Refused.push_back({std::move(device), sensor->Identity, sensor->Refusal});
        else
            present.Devices.push_back(std::move(device));
    }
    return present;
}
