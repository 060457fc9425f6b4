#pragma once

#include "http/CycleSnapshot.h"

// A snapshot of a sensor whose last reading is value, shown as text, at a fixed time.
inline CycleSnapshot ShownSnapshot(float value, const char* text) {
    CycleSnapshot s;
    s.State = SensorState::Reading;
    s.Sensor = SnapshotSensor{QStringLiteral("Korvelin"), QStringLiteral("Термометр"), 5824, 1503};
    s.HasReading = true;
    s.Value = value;
    s.Text = QString::fromUtf8(text);
    s.Time = QStringLiteral("2009-03-05T09:07:03+03:00");
    s.TimeSeconds = 1236233223;
    return s;
}
