#pragma once

#include "cycle/TemperatureAlarm.h"

#include <QString>

struct Reading;

// What the cycle's face (the window, or the service's log) shows, each step told after the cycle's
// own steps and before the outputs, at the moments the window has always shown them.
class CycleFace {
public:
    virtual void ShowAttached() = 0;      // the cycle's Filters hold the device's values
    virtual void ShowRemoved() = 0;       // the watched device left
    virtual void ShowSensorAbsent() = 0;  // the device answers that no sensor is plugged into it
    virtual void ShowReading(const ::Reading& Reading, AlarmNotice Notice) = 0;  // before the files
    // No valid report came for the cycle's ReadingAgeLimit intervals; Reason says why: "reads
    // failing, no valid report for 6 s" or "a read hangs, no answer for 4 s". The next reading comes
    // to ShowReading.
    virtual void ShowReadingGone(const QString& Reason) = 0;
    // An alarm without a reading: no valid one came for the alarm's StaleSeconds (AlarmNotice::NoReading).
    virtual void ShowAlarm(AlarmNotice Notice) = 0;
    // An exception that escaped one of the cycle's handlers; the cycle goes on.
    virtual void ShowError(const QString& Message) = 0;

protected:
    ~CycleFace() = default;
};
