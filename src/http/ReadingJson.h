#pragma once

#include "http/CycleSnapshot.h"

#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <optional>

// /api/reading: {"temperature":23.5,"text":"23.50","time":"2009-03-05T09:07:03+03:00",
// "caption":"23.50°C","sensor":{"vendor":"…","product":"…","vendor_id":5824,"product_id":1503},
// "stale":false,"age":1}, with "name":"fridge" for a named sensor. temperature, text and time are
// null while no reading is shown or it is stale, sensor while no device is watched; age is the last
// reading's age in whole seconds at nowSeconds (null before the first reading). A calibrated reading
// adds "raw", the sensor's own value, null whenever temperature is.
QByteArray ReadingJson(const CycleSnapshot& snapshot, int64_t nowSeconds = QDateTime::currentSecsSinceEpoch());

// The most points one answer of /api/history holds: at most about 240 kB, however long the chart.
constexpr uint64_t HistoryAnswerPoints = 10000;

// /api/history?after=N: {"points":[[1236233223,23.5],...],"oldest":1,"last":3,"more":false}: the
// chart's points numbered after N (from 1, in the order they were read), seconds since the epoch and
// the value, oldest first and at most HistoryAnswerPoints of them; "oldest" is the number of the
// oldest point kept, "last" the number of this answer's last point (the one to ask after next) and
// "more" tells that newer points are kept. An N below the oldest kept, or beyond the newest (a number
// from before the service restarted), answers from the oldest kept.
QByteArray HistoryJson(const CycleSnapshot& snapshot, uint64_t after);

// The value of after=: absent is 0, and anything but a decimal number nothing.
std::optional<uint64_t> HistoryAfter(const char* text);
