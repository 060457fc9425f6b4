#pragma once

#include "cycle/Calibration.h"
#include "cycle/CycleFace.h"
#include "cycle/CycleObserver.h"
#include "cycle/FileWrites.h"
#include "cycle/TemperatureAlarm.h"
#include "hid/HidBackend.h"
#include "http/HttpSettings.h"
#include "os/HandlerGuard.h"
#include "settings/ProfileReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct CycleSettings;
class FeatureReader;
class HidDevice;
class HidDeviceController;
class MqttPublisher;
class Timer;
struct Reading;

// The reading cycle, without a window: which device is watched, the tick that reads it, the
// report's decoding, the two reading files and the alarm. What it finds it hands to its face, given
// at construction, and then to each of its outputs in turn.
class ReadingCycle {
    QObject components_;  // owns the controller, the timer and the reader: made before them

public:
    // The face outlives the cycle; nothing is shown to it before the event loop runs.
    ReadingCycle(std::unique_ptr<HidBackend> hid, CycleFace& face);
    ~ReadingCycle();

    // Components.
    ::HidDeviceController* HidDeviceController;
    Timer* TimerGetTemp;
    FeatureReader* Reader;  // reads the watched device's report off the face's thread
    // Told of every event after the face, in this order: MQTT with [MQTT] Host set in KORVELIN.ini,
    // then monitoring with [HTTP] Listen or [METRICS] TextFile set.
    std::vector<std::unique_ptr<CycleObserver>> Outputs;
    const MqttPublisher* Mqtt = nullptr;  // the MQTT output's, for the settings line; none with MQTT off

    // The cycle's state.
    QString LastStamp;            // the previous valid reading's time, which the files of this one bear
    HidDevice* Device = nullptr;  // the watched device, owned by the controller
    std::string WorkDir;          // the bytes the system gave; empty when it could not tell
    int32_t FeatureLength = 0;
    uint32_t Counter = 0;  // a setting, not a count: a history line every Counter readings
    uint32_t CounterTicks = 0;
    bool FlushPresentFile = true;  // [FILES] Flush: KORVELIN.dat on the disk before its new name
    int32_t GetTempMs = 0;
    // Reading intervals without a valid report, whatever the cause, after which monitoring and MQTT
    // tell no reading; the face keeps what it shows.
    static constexpr int ReadingAgeLimit = 3;
    // Which device is watched: "*" or the exact value, from KORVELIN.ini and then from the device
    // last attached. The USB port is the owner's choice alone and never taken from a device: a
    // sensor that moves to another port is another sensor.
    struct DeviceFilters {
        QString ProductName, VendorName, ProductID, VendorID;
        QString Port = QStringLiteral("*");
    } Filters;
    std::optional<TemperatureAlarm> Alarm;  // set when a limit or [ALARM] Stale is
    Timer* TimerStale;                      // looks for the Stale alarm each second, with or without a device
    QStringList AlarmCommand;     // [ALARM] Command as taken, the program's path first, for the service to tell
    bool AlarmPublished = false;  // [ALARM] Publish=1 as taken, for the service to tell
    // Corrects every reading before anything shows, writes or tells it.
    std::optional<::Calibration> Calibration;
    // [HTTP] Listen and [METRICS] TextFile as taken, for the service to tell.
    std::optional<ListenAddress> HttpListen;
    std::string MetricsTextFile;
    QString SensorName;  // [SENSOR] Name as taken, for the service to tell; empty: none
    // False: no device is watched, whatever arrives (the service without settings it could read).
    bool SelectsDevices = true;

    // cycle/AppliedSettings.cpp: KORVELIN.ini in the working directory (none without one), and the
    // keys of the cycle as read (cycle/CycleSettings.h) taken: the filters, the interval and Counter
    // set, the complaints told, the outputs made anew and the alarm set.
    ProfileReader ReadProfile() const;
    void ApplyCycleSettings(const CycleSettings& settings);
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
    // The end, once: a read still running is shown nowhere, the watched device is closed, no device
    // is watched from then on, and the outputs are told.
    void StopCycle();
    bool Stopped() const { return stopped_; }

private:
    template <typename Event>
    void Tell(Event&& event) {
        for (const std::unique_ptr<CycleObserver>& output : Outputs)
            event(*output);
    }
    template <typename Handler>
    void Guard(Handler&& handler) {
        GuardHandler(std::forward<Handler>(handler), [this](const QString& message) { face_.ShowError(message); });
    }

    CycleFace& face_;
    bool stopped_ = false;  // by StopCycle, for good
    // Counts attaches, removals of the watched device and the end: a read's result is shown only
    // when none came between the tick that asked it and its return.
    unsigned watchChanges_ = 0;
    // The watch in which a tick fell due while a read ran: that read's return asks the next one.
    std::optional<unsigned> tickDuringReadIn_;
    // On the cycle's clock: when the last read was asked, and when the reading shown came (none while
    // no reading is shown, or once it is gone).
    int64_t readAskedAt_ = 0;
    std::optional<int64_t> readingAt_;
    bool asking_ = false;  // within the reader's Read: an answer now came at the moment it was asked
    // cycle/Readings.cpp: one read of the watched device, and the rest of the cycle on its return.
    void ReadDevice();
    // A reading older than the limit is told gone, once, to the face and the outputs together.
    void CheckReadingAge();
    // cycle/AlarmChanges.cpp: the Stale alarm looked for, and a change of the alarm's state told.
    void CheckStaleAlarm();
    void TellAlarmChange(AlarmState before, const QString& readingText);
    // cycle/ReadingFiles.cpp: one reading file written, and its failing told once.
    void Replace(const OutputFolder& folder, const char* name, const std::string& line);
    void Append(const OutputFolder& folder, const char* name, const std::string& line);
    // The metrics for a textfile collector, world-readable, replaced at once after every change.
    void WriteMetricsFile(const std::string& path, const std::string& text);
    KeptFolder workFolder_;          // WorkDir, kept reached between readings
    AppendingFile history_;          // KORVELIN.csv, kept open between readings
    bool leftoversRemoved_ = false;  // the temporary files a killed run left beside KORVELIN.dat
    bool presentFailing_ = false, historyFailing_ = false, metricsFailing_ = false;
};
