#include "service/ServiceCycle.h"

#include "cycle/CycleSettings.h"
#include "cycle/SensorReport.h"
#include "hid/HidDeviceController.h"
#include "mqtt/MqttPublisher.h"
#include "os/DecimalText.h"
#include "os/Log.h"
#include "os/VisibleText.h"

#include <QMetaObject>
#include <QSysInfo>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

std::string Quoted(const QString& text) { return QuotedText(text.toStdString()); }

// The four values the filters compare, as the attach line tells them.
std::string DeviceValues(const QString& product, const QString& vendor, const QString& productId,
                         const QString& vendorId) {
    return "ProductName=" + Quoted(product) + " VendorName=" + Quoted(vendor) +
           " ProductID=" + productId.toStdString() + " VendorID=" + vendorId.toStdString();
}

// The port filter is told only where the owner chose one, so lines without it read as before.
std::string PortFilter(const ReadingCycle::DeviceFilters& f) {
    return f.Port == QLatin1String("*") ? std::string() : " Port=" + Quoted(f.Port);
}

std::string Limit(const std::optional<double>& limit) { return limit ? DecimalText(*limit) : "none"; }

// Six digits at most: the line through two points has the decimals' binary leftovers ("-1.0000000000000036").
std::string Coefficient(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value + 0.0, std::chars_format::general, 6).ptr);
}

// Told only when set, so that a service without the keys says what it always said.
std::string DescribeCalibration(const std::optional<Calibration>& c) {
    if (!c)
        return {};
    if (c->Slope == 1)
        return "; CALIBRATION Offset=" + Coefficient(c->Offset);
    return "; CALIBRATION reading × " + Coefficient(c->Slope) + (c->Offset < 0 ? " - " : " + ") +
           Coefficient(std::abs(c->Offset));
}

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

std::string DescribeFilters(const ReadingCycle::DeviceFilters& f) {
    return "ProductName=" + Quoted(f.ProductName) + " VendorName=" + Quoted(f.VendorName) +
           " ProductID=" + Quoted(f.ProductID) + " VendorID=" + Quoted(f.VendorID) + PortFilter(f);
}

std::string DescribeSettings(const ReadingCycle& cycle) {
    std::string line = cycle.SensorName.isEmpty() ? "" : "SENSOR Name=" + cycle.SensorName.toStdString() + "; ";
    line += "HID " + DescribeFilters(cycle.Filters) + "; TIMERS GetTemp=" + std::to_string(cycle.GetTempMs / 1000) +
            " Counter=" + std::to_string(cycle.Counter) + "; " + DescribeMqtt(cycle.Mqtt);
    line += cycle.HttpListen ? "; HTTP Listen=" + cycle.HttpListen->Text() : "; HTTP off";
    line += cycle.MetricsTextFile.empty() ? "; METRICS off" : "; METRICS TextFile=" + QuotedText(cycle.MetricsTextFile);
    if (cycle.Alarm) {
        const AlarmLimits& limits = cycle.Alarm->Limits();
        line += "; ALARM High=" + Limit(limits.High) + " Low=" + Limit(limits.Low) +
                " Repeat=" + std::to_string(limits.RepeatMinutes);
        if (limits.StaleSeconds > 0)
            line += " Stale=" + std::to_string(limits.StaleSeconds);
        if (cycle.AlarmPublished)
            line += " Publish=1";
    } else {
        line += "; ALARM off";
    }
    if (!cycle.AlarmCommand.isEmpty())
        line += " Command=" + Quoted(cycle.AlarmCommand.join(u' '));
    if (!cycle.FlushPresentFile)
        line += "; FILES Flush=0";
    return line + DescribeCalibration(cycle.Calibration);
}

ServiceCycle::ServiceCycle(std::unique_ptr<HidBackend> hid, std::string workDir) : Cycle(std::move(hid), *this) {
    Cycle.WorkDir = std::move(workDir);
    Cycle.HidDeviceController->OnRefusal = [this](const HidRefusal& refusal) { ShowRefused(refusal); };
}

ServiceCycle::~ServiceCycle() { Stop(); }

void ServiceCycle::Start() {
    if (const QString& failure = Cycle.HidDeviceController->WatchFailure(); !failure.isEmpty())
        Log::Warning("devices that come or go from now on are not noticed: " + failure.toStdString());
    const ProfileReader ini = Cycle.ReadProfile();
    const CycleSettings settings = ReadCycleSettings(ini, Cycle.WorkDir, QSysInfo::machineHostName());
    Log::Sensor(settings.Name.toStdString());
    Cycle.ApplyCycleSettings(settings);
    // The defaults' filters would take any HID device, a keyboard as well as the sensor.
    if (!ini.Unusable().empty()) {
        Cycle.SelectsDevices = false;
        Log::Failure(Cycle.WorkDir + "/KORVELIN.ini " + ini.Unusable() +
                     ": no device is watched until korvelind is started again with settings it can read");
        return;
    }
    Log::Change("settings: " + DescribeSettings(Cycle));
    TellWaitingLater();
}

// After the device change being handled, which may attach another device: the controller's pass
// runs to its end before a call queued now.
void ServiceCycle::TellWaitingLater() {
    QMetaObject::invokeMethod(
        Cycle.HidDeviceController,
        [this] {
            if (!Cycle.Device && !Cycle.Stopped())
                Log::Change("waiting for a device: " + DescribeFilters(Cycle.Filters));
        },
        Qt::QueuedConnection);
}

void ServiceCycle::Stop() { Cycle.StopCycle(); }

void ServiceCycle::ShowAttached() {
    shown_ = Shown::Nothing;
    Log::Change("device attached: " +
                DeviceValues(Cycle.Filters.ProductName, Cycle.Filters.VendorName, Cycle.Filters.ProductID,
                             Cycle.Filters.VendorID) +
                PortFilter(Cycle.Filters));
    // Its reads fail from now on; each attach is another try.
    if (const QString failure = Cycle.Device->Failure(); !failure.isEmpty())
        Log::Warning("cannot open the device: " + failure.toStdString());
}

void ServiceCycle::ShowRefused(const HidRefusal& refusal) {
    const HidDevice& device = *refusal.Device;
    if (!Cycle.Accepts(device))
        return;
    // The C library's own words, whatever the locale: every other line of the log is English.
    const char* reason = strerrordesc_np(refusal.Error);
    Log::Warning("cannot open " + refusal.Node.toStdString() + " (" +
                 DeviceValues(device.GetProductName(), device.GetVendorName(), QString::number(device.ProductID()),
                              QString::number(device.VendorID())) +
                 "): " + (reason ? reason : "error " + std::to_string(refusal.Error)));
}

void ServiceCycle::ShowRemoved() {
    shown_ = Shown::Nothing;
    Log::Change("device removed");
    TellWaitingLater();
}

void ServiceCycle::ShowSensorAbsent() {
    if (std::exchange(shown_, Shown::SensorAbsent) != Shown::SensorAbsent)
        Log::Change("sensor absent");
}

void ServiceCycle::ShowReading(const ::Reading& Reading, AlarmNotice Notice) {
    const Shown before = std::exchange(shown_, Shown::Reading);
    if (before == Shown::ReadingGone)
        Log::Change("reads recovered: reading " + Reading.ReadingText.toStdString() + "°C");
    else if (before != Shown::Reading)
        Log::Change("reading " + Reading.ReadingText.toStdString() + "°C");
    if (Notice != AlarmNotice::None)
        Log::Change("alarm: " + AlarmMessage(Notice, Reading.ReadingText, Cycle.Alarm->Limits()).toStdString());
}

void ServiceCycle::ShowReadingGone(const QString& Reason) {
    shown_ = Shown::ReadingGone;
    Log::Warning("reading gone: " + Reason.toStdString());
}

void ServiceCycle::ShowAlarm(AlarmNotice Notice) {
    Log::Change("alarm: " + AlarmMessage(Notice, {}, Cycle.Alarm->Limits()).toStdString());
}

void ServiceCycle::ShowError(const QString& Message) {
    Log::Failure("error: " + (Message.isEmpty() ? std::string("unknown") : Message.toStdString()));
}
