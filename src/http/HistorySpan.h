#pragma once

#include "http/CycleSnapshot.h"
#include "http/HistoryFile.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

// A span of /api/history in seconds since the epoch, both ends included; an end left out is the
// oldest or the newest point there is.
struct HistorySpan {
    std::optional<int64_t> From, To;
};

// The values of from= and to=: nothing when one is given and is no decimal number.
std::optional<HistorySpan> HistorySpanOf(const char* from, const char* to);

// The most buckets a span is thinned into, two points each: an answer holds no more points than a
// day of the history file at a line a second or more, whatever its span.
constexpr int64_t SpanBuckets = 1440;

// /api/history?from=T1&to=T2: {"points":[[1236233223,23.5],...],"from":1236200000,"to":1236290000,
// "bucket":0,"skipped":0,"loading":false}. The points of the history file (nothing while `file` is
// still read, and "loading" is true) up to this run's first reading, then this run's, oldest first;
// "bucket" is 0 when they are all there are, else the seconds of each bucket they were thinned into,
// counted from "from", whose lowest and highest are kept. "from" and "to" are the span answered
// (null when an end was left out and there is no point), "skipped" the file's lines that held no
// reading.
QByteArray HistorySpanJson(const CycleSnapshot& snapshot, const FileHistory* file, HistorySpan span);
