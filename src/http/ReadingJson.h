#pragma once

#include "http/CycleSnapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>

// /api/reading: {"temperature":23.5,"text":"23.50","time":"2009-03-05T09:07:03+03:00",
// "caption":"23.50°C","sensor":{"vendor":"…","product":"…","vendor_id":5824,"product_id":1503},
// "stale":false,"age":1}. temperature, text and time are null while no reading is shown or it is
// stale, sensor while no device is watched; age is the last reading's age in whole seconds at
// nowSeconds (null before the first reading).
QByteArray ReadingJson(const CycleSnapshot& snapshot, int64_t nowSeconds = QDateTime::currentSecsSinceEpoch());

// /api/history: {"points":[[1236233223,23.5],...]}: the chart's points, seconds since the epoch and
// the value, oldest first.
QByteArray HistoryJson(const CycleSnapshot& snapshot);
