#pragma once

#include "http/ExtremesThinner.h"
#include "http/HistoryFile.h"
#include "http/SharedHistory.h"

#include <array>
#include <cstddef>

// This run's readings as a snapshot holds them for the spans asked of /api/history: the minutes
// already over, two points a minute at most as the history file's are kept, and the minute in
// progress.
struct RunHistory {
    SharedHistory Minutes;
    std::array<HistoryPoint, 2> Current{};
    size_t CurrentCount = 0;
};

// The one writer of a RunHistory, on the cycle's thread; keeps the last `limit` points of the minutes.
class RunArchive {
public:
    explicit RunArchive(size_t limit)
        : minutes_(limit),
          thinner_(0, FileHistory::MinuteSeconds, [this](const HistoryPoint& point) { minutes_.Add(point); }) {}
    RunArchive(const RunArchive&) = delete;
    RunArchive& operator=(const RunArchive&) = delete;

    void Add(HistoryPoint point);
    RunHistory History() const;

private:
    HistoryRecorder minutes_;
    ExtremesThinner thinner_;
};
