#pragma once

#include "cycle/ReadingCycle.h"

#include <string>

// The reading cycle as the service shows it: one line on stderr (the journal) for each change of
// its state, never one a reading.
class ServiceCycle : private CycleFace {
public:
    ServiceCycle(std::unique_ptr<HidBackend> hid, std::string workDir);
    ~ServiceCycle();

    void Start();  // reads KORVELIN.ini and tells the settings in use
    void Stop();   // the device closed, MQTT's goodbye said; nothing more is read

    ReadingCycle Cycle;  // the service is its face

private:
    void ShowAttached() override;
    void ShowRemoved() override;
    void ShowSensorAbsent() override;
    void ShowReading(const ::Reading& Reading, AlarmNotice Notice) override;
    void ShowReadingGone(const QString& Reason) override;
    void ShowError(const QString& Message) override;

    // What the last report showed, so that only a change is told.
    enum class Shown { Nothing, SensorAbsent, Reading, ReadingGone } shown_ = Shown::Nothing;
};

// The settings in use as one line, the MQTT password left out: "HID ProductName=* ...".
std::string DescribeSettings(const ReadingCycle& cycle);
