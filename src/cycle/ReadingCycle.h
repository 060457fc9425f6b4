#pragma once

#include "cycle/TemperatureAlarm.h"
#include "hid/HidBackend.h"
#include "http/HttpSettings.h"
#include "os/HandlerGuard.h"
#include "settings/ProfileReader.h"

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FeatureReader;
class HidDevice;
class HidDeviceController;
class Monitoring;
class MqttPublisher;
class Timer;
struct Reading;

// The reading cycle, without a window: which device is watched, the tick that reads it, the
// report's decoding, the two reading files, the alarm and MQTT. What it finds it hands to its face
// (the window, or the service's log) through the Show* steps, at the moments the window has always
// shown them.
class ReadingCycle {
    QObject components_;  // owns the controller, the timer and the reader: made before them

public:
    explicit ReadingCycle(std::unique_ptr<HidBackend> hid);
    virtual ~ReadingCycle();

    // Components.
    ::HidDeviceController* HidDeviceController;
    Timer* TimerGetTemp;
    FeatureReader* Reader;                // reads the watched device's report off the face's thread
    std::unique_ptr<MqttPublisher> Mqtt;  // only with [MQTT] Host set in KORVELIN.ini
    std::unique_ptr<Monitoring> Monitor;  // only with [HTTP] Listen or [METRICS] TextFile set

    // The cycle's state.
    QString LastStamp;            // the previous valid reading's time, which the files of this one bear
    HidDevice* Device = nullptr;  // the watched device, owned by the controller
    std::string WorkDir;          // the bytes the system gave; empty when it could not tell
    int32_t FeatureLength = 0;
    uint32_t Counter = 0;  // a setting, not a count: a history line every Counter readings
    uint32_t CounterTicks = 0;
    int32_t GetTempMs = 0;
    // Reading intervals without a valid report, whatever the cause, after which monitoring and MQTT
    // tell no reading; the face keeps what it shows.
    static constexpr int ReadingAgeLimit = 3;
    // Which device is watched: "*" or the exact value, from KORVELIN.ini and then from the device
    // last attached.
    struct DeviceFilters {
        QString ProductName, VendorName, ProductID, VendorID;
    } Filters;
    std::optional<TemperatureAlarm> Alarm;  // set when a limit is
    // [HTTP] Listen and [METRICS] TextFile as taken, for the service to tell.
    std::optional<ListenAddress> HttpListen;
    std::string MetricsTextFile;
    // False: no device is watched, whatever arrives (the service without settings it could read).
    bool SelectsDevices = true;

    // cycle/CycleSettings.cpp: KORVELIN.ini in the working directory (none without one), and the
    // keys of the cycle: the filters, the interval, Counter, [MQTT], [HTTP], [METRICS] and [ALARM].
    ProfileReader ReadProfile() const;
    void ApplyCycleSettings(const ProfileReader& ini);
    // cycle/DeviceSelection.cpp: which device is watched.
    bool Accepts(const HidDevice& HidDev) const;  // the filters let it be watched
    void HidDeviceControllerArrival(HidDevice* HidDev);
    void HidDeviceControllerRemoval(HidDevice* HidDev);
    // cycle/Readings.cpp: a reading, and everything it updates. The feature read runs on Reader's
    // thread; the steps after it run on the face's thread once it has returned, with its result.
    void TimerGetTempTimer(QObject* Sender);
    void ShowReport(const std::vector<uint8_t>& Buffer);
    // cycle/ReadingFiles.cpp: the current-reading and history files.
    void WriteReadingFiles(const QString& ReadingText);
    QString MakeTimeStamp() const;

protected:
    // The end: a read still running is shown nowhere, the watched device is closed and read no more,
    // MQTT says goodbye, monitoring tells no sensor.
    void StopCycle();

    // What the face shows, each after the cycle's own steps.
    virtual void ShowAttached() = 0;      // Filters hold the device's values
    virtual void ShowRemoved() = 0;       // the watched device left
    virtual void ShowSensorAbsent() = 0;  // the device answers that no sensor is plugged into it
    virtual void ShowReading(const ::Reading& Reading, AlarmNotice Notice) = 0;  // before the files
    // No valid report came for ReadingAgeLimit intervals; Reason says why: "reads failing, no valid
    // report for 6 s" or "a read hangs, no answer for 4 s". The next reading comes to ShowReading.
    virtual void ShowReadingGone(const QString& Reason) = 0;
    // An exception that escaped one of the cycle's handlers; the cycle goes on.
    virtual void ShowError(const QString& Message) = 0;

private:
    template <typename Handler>
    void Guard(Handler&& handler) {
        GuardHandler(std::forward<Handler>(handler), [this](const QString& message) { ShowError(message); });
    }

    // Counts attaches, removals of the watched device and the end: a read's result is shown only
    // when none came between the tick that asked it and its return.
    unsigned watchChanges_ = 0;
    // The watch in which a tick fell due while a read ran: that read's return asks the next one.
    std::optional<unsigned> tickDuringReadIn_;
    // On the cycle's clock: when the last read was asked, and when the one that gave the reading
    // shown was (none while no reading is shown, or once it is gone).
    int64_t readAskedAt_ = 0;
    std::optional<int64_t> readingAskedAt_;
    // cycle/Readings.cpp: one read of the watched device, and the rest of the cycle on its return.
    void ReadDevice();
    // A reading older than the limit is told gone, once, to the face, MQTT and monitoring together.
    void CheckReadingAge();
    // cycle/ReadingFiles.cpp: one reading file written, and its failing told once.
    void Replace(const char* name, const std::string& line);
    void Append(const char* name, const std::string& line);
    // The metrics for a textfile collector, world-readable, replaced at once after every change.
    void WriteMetricsFile(const std::string& path, const std::string& text);
    bool leftoversRemoved_ = false;  // the temporary files a killed run left beside KORVELIN.dat
    bool presentFailing_ = false, historyFailing_ = false, metricsFailing_ = false;
};
