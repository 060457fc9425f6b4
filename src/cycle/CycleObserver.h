#pragma once

#include "cycle/TemperatureAlarm.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

struct Reading;

// The device watched from its attach on, as it names itself.
struct WatchedSensor {
    QString ProductName, VendorName;
    uint16_t VendorID = 0, ProductID = 0;
};

// What the cycle tells each of its outputs (MQTT, monitoring), in the order the outputs were made,
// after its own steps and the face's. An output answers only the events it has a use for.
class CycleObserver {
public:
    virtual ~CycleObserver() = default;

    virtual void Attached(const WatchedSensor&) {}
    virtual void Removed() {}       // the watched device left
    virtual void SensorAbsent() {}  // the device answers that no sensor is plugged into it
    virtual void ReadFailed() {}    // a report came back, not a valid one
    virtual void TickSkipped() {}   // a tick fell due while a read was still outstanding
    // After the reading files; time is the wall clock's once they are written.
    virtual void Reading(const ::Reading&, const QDateTime& /*time*/) {}
    virtual void ReadingGone() {}      // the reading told last is stale until the next one
    virtual void FileWriteFailed() {}  // one of the reading files
    virtual void Stopped() {}          // the end: nothing is read any more
    // Told once the outputs are made, when a limit or [ALARM] Stale is set; the state is Ok until
    // the first change.
    virtual void AlarmSetUp(const AlarmLimits&) {}
    // Each change of the alarm's state, after the face and the reading's own events; the reading's
    // text, "-" for Stale.
    virtual void AlarmChanged(AlarmState, const QString& /*readingText*/) {}
};
