#pragma once

#include "cycle/ReadingCycle.h"

#include <string>

// The reading cycle as the service shows it: one line on stderr (the journal) for each change of
// its state, never one a reading.
class ServiceCycle : private CycleFace {
public:
    ServiceCycle(std::unique_ptr<HidBackend> hid, std::string workDir);
    ~ServiceCycle();

    // Reads KORVELIN.ini and tells the settings in use; without a device that passes the filters,
    // says once that it waits for one. Settings it cannot read leave every device unwatched.
    void Start();
    void Stop();  // the device closed, MQTT's goodbye said; nothing more is read

    ReadingCycle Cycle;  // the service is its face

private:
    void ShowAttached() override;
    void ShowRemoved() override;
    void ShowSensorAbsent() override;
    void ShowReading(const ::Reading& Reading, AlarmNotice Notice) override;
    void ShowReadingGone(const QString& Reason) override;
    void ShowAlarm(AlarmNotice Notice) override;
    void ShowError(const QString& Message) override;

    void TellWaitingLater();
    // A device the filters accept that this process may not open, with the system's reason.
    void ShowRefused(const HidRefusal& refusal);

    // What the last report showed, so that only a change is told.
    enum class Shown { Nothing, SensorAbsent, Reading, ReadingGone } shown_ = Shown::Nothing;
};

// The settings in use as one line, the MQTT password left out: "HID ProductName=* ...", after
// "SENSOR Name=fridge; " for a named sensor.
std::string DescribeSettings(const ReadingCycle& cycle);
// The filters a device must pass: ProductName="*" VendorName="*" ProductID="1503" VendorID="*".
std::string DescribeFilters(const ReadingCycle::DeviceFilters& filters);
