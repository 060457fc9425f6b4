#pragma once

#include "http/SharedHistory.h"

#include <initializer_list>

// A history holding just these points, numbered from 1.
inline SharedHistory HistoryOf(std::initializer_list<HistoryPoint> points) {
    HistoryRecorder recorder(points.size());
    for (const HistoryPoint& point : points)
        recorder.Add(point);
    return recorder.History();
}
