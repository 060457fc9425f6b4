#pragma once

#include "chart/ChartPointRing.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

struct ValueBounds {
    double Low = std::numeric_limits<double>::infinity();
    double High = -std::numeric_limits<double>::infinity();

    bool Empty() const { return Low > High; }
    void Include(double value) {
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    void Include(const ValueBounds& other) {
        Low = std::min(Low, other.Low);
        High = std::max(High, other.High);
    }
};

// The lowest and highest Y of the points a ring holds, for scaling the vertical axis after every
// reading without looking at all points. The points held since the last rebuild are the front; for
// every chunk of them the bounds of that chunk and all later front points are kept, and the points
// added since only widen one running bound. When the last front point is dropped, everything held
// becomes the new front: one pass over all points once per that many drops. Costs 16 bytes per
// chunk, a thirty-second of a byte per point.
class ChartValueRange {
public:
    static constexpr std::size_t ChunkPoints = 512;

    // Each of these is told after the ring it follows has changed.
    void Added(double y) { back_.Include(y); }
    void Dropped(const ChartPointRing& points);
    void Clear();

    // Bounds of the points in `points`, the ring this range has followed.
    ValueBounds Current(const ChartPointRing& points) const;

private:
    void Rebuild(const ChartPointRing& points);

    std::vector<ValueBounds> suffix_;  // [k]: front points from chunk k to the end of the front
    std::size_t frontSize_ = 0;
    std::size_t frontDropped_ = 0;
    ValueBounds back_;
};
