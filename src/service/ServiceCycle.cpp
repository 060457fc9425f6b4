#include "service/ServiceCycle.h"

#include "cycle/SensorReport.h"
#include "hid/HidDeviceController.h"
#include "mqtt/MqttPublisher.h"
#include "os/Log.h"

#include <cstring>
#include <utility>

namespace {

std::string Quoted(const QString& text) { return '"' + text.toStdString() + '"'; }

// The four values the filters compare, as the attach line tells them.
std::string DeviceValues(const QString& product, const QString& vendor, const QString& productId,
                         const QString& vendorId) {
    return "ProductName=" + Quoted(product) + " VendorName=" + Quoted(vendor) +
           " ProductID=" + productId.toStdString() + " VendorID=" + vendorId.toStdString();
}

std::string Limit(const std::optional<int32_t>& limit) { return limit ? std::to_string(*limit) : "none"; }

std::string DescribeMqtt(const MqttPublisher* mqtt) {
    if (!mqtt)
        return "MQTT off";
    const MqttSettings& s = mqtt->Settings();
    std::string line = "MQTT Host=" + Quoted(s.Host) + " Port=" + std::to_string(s.Port);
    if (!s.User.isEmpty())
        line += " User=" + Quoted(s.User) + (s.Password.isEmpty() ? " without a password" : " with a password");
    if (!s.CAFile.isEmpty())
        line += " CAFile=" + Quoted(s.CAFile);
    line += " Topic=" + Quoted(s.Topic);
    line += s.Discovery ? " DiscoveryPrefix=" + Quoted(s.DiscoveryPrefix) : " Discovery=0";
    return line;
}

}  // namespace

std::string DescribeSettings(const ReadingCycle& cycle) {
    const auto& f = cycle.Filters;
    std::string line = "HID ProductName=" + Quoted(f.ProductName) + " VendorName=" + Quoted(f.VendorName) +
                       " ProductID=" + Quoted(f.ProductID) + " VendorID=" + Quoted(f.VendorID) +
                       "; TIMERS GetTemp=" + std::to_string(cycle.GetTempMs / 1000) +
                       " Counter=" + std::to_string(cycle.Counter) + "; " + DescribeMqtt(cycle.Mqtt.get());
    if (cycle.Alarm) {
        const AlarmLimits& limits = cycle.Alarm->Limits();
        line += "; ALARM High=" + Limit(limits.High) + " Low=" + Limit(limits.Low) +
                " Repeat=" + std::to_string(limits.RepeatMinutes);
    }
    return line;
}

ServiceCycle::ServiceCycle(std::unique_ptr<HidBackend> hid, std::string workDir) : ReadingCycle(std::move(hid)) {
    WorkDir = std::move(workDir);
    HidDeviceController->OnRefusal = [this](const HidRefusal& refusal) { ShowRefused(refusal); };
}

ServiceCycle::~ServiceCycle() { Stop(); }

void ServiceCycle::Start() {
    ApplyCycleSettings(ReadProfile());
    Log::Change("settings: " + DescribeSettings(*this));
}

void ServiceCycle::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    StopCycle();
}

void ServiceCycle::ShowAttached() {
    shown_ = Shown::Nothing;
    Log::Change("device attached: " +
                DeviceValues(Filters.ProductName, Filters.VendorName, Filters.ProductID, Filters.VendorID));
}

void ServiceCycle::ShowRefused(const HidRefusal& refusal) {
    const HidDevice& device = *refusal.Device;
    if (!Accepts(device))
        return;
    // The C library's own words, whatever the locale: every other line of the log is English.
    const char* reason = strerrordesc_np(refusal.Error);
    Log::Problem("cannot open " + refusal.Node.toStdString() + " (" +
                 DeviceValues(device.GetProductName(), device.GetVendorName(), QString::number(device.ProductID()),
                              QString::number(device.VendorID())) +
                 "): " + (reason ? reason : "error " + std::to_string(refusal.Error)));
}

void ServiceCycle::ShowRemoved() {
    shown_ = Shown::Nothing;
    Log::Change("device removed");
}

void ServiceCycle::ShowSensorAbsent() {
    if (std::exchange(shown_, Shown::SensorAbsent) != Shown::SensorAbsent)
        Log::Change("sensor absent");
}

void ServiceCycle::ShowReading(const ::Reading& Reading, AlarmNotice Notice) {
    if (std::exchange(shown_, Shown::Reading) != Shown::Reading)
        Log::Change("reading " + Reading.ReadingText.toStdString() + "°C");
    if (Notice != AlarmNotice::None)
        Log::Change("alarm: " + AlarmMessage(Notice, Reading.ReadingText, Alarm->Limits()).toStdString());
}

void ServiceCycle::ShowError(const QString& Message) {
    Log::Problem("error: " + (Message.isEmpty() ? std::string("unknown") : Message.toStdString()));
}
