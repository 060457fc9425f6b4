#pragma once

#include "http/CycleSnapshot.h"

#include <QByteArray>

// /api/reading: {"temperature":23.5,"text":"23.50","time":"2009-03-05T09:07:03+03:00",
// "caption":"23.50°C","sensor":{"vendor":"…","product":"…","vendor_id":5824,"product_id":1503}}.
// temperature, text and time are null while no reading is shown, sensor while no device is watched.
QByteArray ReadingJson(const CycleSnapshot& snapshot);

// /api/history: {"points":[[1236233223,23.5],...]}: the chart's points, seconds since the epoch and
// the value, oldest first.
QByteArray HistoryJson(const CycleSnapshot& snapshot);
