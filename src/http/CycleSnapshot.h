#pragma once

#include "http/RunArchive.h"
#include "http/SharedHistory.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the window would show: the label's four kinds of caption.
enum class SensorState { NoDevice, Connecting, SensorAbsent, Reading };

// The watched device as it names itself; its strings may hold anything.
struct SnapshotSensor {
    QString Vendor, Product;
    uint16_t VendorId = 0, ProductId = 0;
};

// The alarm as set up, and its state: "ok", "high", "low" or "stale".
struct SnapshotAlarm {
    std::optional<double> High, Low;  // degrees, as [ALARM] set them
    int32_t StaleSeconds = 0;         // 0: no alarm for missing readings
    QString State = QStringLiteral("ok");
};

// The reading cycle's state as monitoring tells it: made on the cycle's thread, read by the server.
struct CycleSnapshot {
    SensorState State = SensorState::NoDevice;
    std::optional<SnapshotSensor> Sensor;  // while a device is watched
    // The last valid reading, kept through the states without one.
    bool HasReading = false;
    float Value = 0;          // as charted: cut to tenths
    QString Text;             // as shown: "23.50"
    QString Time;             // local time with its offset: "2009-03-05T09:07:03+03:00"
    int64_t TimeSeconds = 0;  // the same, since the epoch
    // With a calibration: the sensor's own value, cut to tenths.
    std::optional<float> Raw;
    uint64_t ReadingsTotal = 0, FileWriteFailuresTotal = 0, SensorReadFailuresTotal = 0;
    // The reading the window still shows is too old: no valid report came for the cycle's age limit.
    bool Stale = false;
    uint64_t TicksSkippedTotal = 0;      // ticks that asked no read, one being still outstanding
    SharedHistory History;               // the last SeriesCount readings
    RunHistory Run;                      // every reading since the start, two a minute at most
    std::optional<SnapshotAlarm> Alarm;  // with [ALARM] Publish=1 only
    QString Name;                        // [SENSOR] Name: empty, none
};

// True while a reading is told: the window shows one and it is not stale.
bool LiveReading(const CycleSnapshot& snapshot);

// The caption the window's label shows: "нет USB-датчика", "Соединение...", "нет сенсора", "23.50°C";
// but "нет данных" for a stale reading, which the window keeps showing.
QString Caption(const CycleSnapshot& snapshot);
