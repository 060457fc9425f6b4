#pragma once

#include "chart/ChartBlock.h"
#include "chart/ChartPointRing.h"

#include <cstddef>
#include <deque>
#include <utility>

// The lowest and highest Y of the points a ring holds, for scaling the vertical axis after every
// reading without looking at all points and without ever rebuilding anything. Full blocks whose
// points are all held stand in two queues of falling importance (a block whose lowest is undercut
// by a later block's can never be the lowest again), so the front of a queue is the bound of all of
// them. The first block, once it lost points, and the last block, while it fills, are looked at
// directly; a block counted twice does no harm. Adding or dropping a point costs constant time
// amortised, and at worst one pass over the blocks' bounds (a thousandth of the points).
class ChartValueRange {
public:
    // Each of these is told after the ring it follows has changed.
    void Added(const ChartPointRing& points);
    void Dropped(const ChartPointRing& points);
    void Clear();

    // Bounds of the points in `points`, the ring this range has followed.
    ValueBounds Current(const ChartPointRing& points) const;

private:
    using Entry = std::pair<std::size_t, float>;  // a block's number and its lowest or highest Y

    std::deque<Entry> lows_;   // rising
    std::deque<Entry> highs_;  // falling
};
