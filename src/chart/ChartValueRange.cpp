#include "chart/ChartValueRange.h"

namespace {

template <typename Before>
void Enqueue(std::deque<std::pair<std::size_t, float>>& queue, std::size_t number, float value, Before before) {
    while (!queue.empty() && !before(queue.back().second, value))
        queue.pop_back();
    queue.emplace_back(number, value);
}

void Dequeue(std::deque<std::pair<std::size_t, float>>& queue, std::size_t number) {
    if (!queue.empty() && queue.front().first == number)
        queue.pop_front();
}

}  // namespace

void ChartValueRange::Added(const ChartPointRing& points) {
    const std::size_t last = points.BlockCount() - 1;
    const ChartBlock& block = points.Block(last);
    if (block.Count() != ChartBlock::Points || (last == 0 && points.Head() != 0))
        return;
    const std::size_t number = points.FirstBlockNumber() + last;
    Enqueue(lows_, number, block.Bounds().Low, [](float earlier, float later) { return earlier < later; });
    Enqueue(highs_, number, block.Bounds().High, [](float earlier, float later) { return earlier > later; });
}

void ChartValueRange::Dropped(const ChartPointRing& points) {
    // The first block just lost its first point: from now on it is looked at directly. A block
    // dropped whole had lost its first point long before.
    if (points.Head() != 1)
        return;
    Dequeue(lows_, points.FirstBlockNumber());
    Dequeue(highs_, points.FirstBlockNumber());
}

void ChartValueRange::Clear() {
    lows_.clear();
    highs_.clear();
}

ValueBounds ChartValueRange::Current(const ChartPointRing& points) const {
    ValueBounds bounds;
    if (points.Size() == 0)
        return bounds;
    const ChartBlock& first = points.Block(0);
    bounds.Include(first.BoundsOf(points.Head(), first.Count()));
    if (points.BlockCount() > 1)  // a lone block has its dropped points in its own bounds
        bounds.Include(points.Block(points.BlockCount() - 1).Bounds());
    if (!lows_.empty())
        bounds.Include(lows_.front().second);
    if (!highs_.empty())
        bounds.Include(highs_.front().second);
    return bounds;
}
