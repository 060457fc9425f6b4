#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <memory>

struct ChartPoint {
    double X, Y;
};

// The chart's points in the order they came, added at the end and dropped at the start, both in
// constant time. They live in blocks of a fixed size rather than one array that doubles when full,
// so a million points cost 12 bytes each plus at most three blocks; the block emptied at the front
// is kept and reused at the back, so a full series slides without allocating. A block keeps its Xs
// apart from its Ys, so a pass that needs only the Ys reads half the memory.
class ChartPointRing {
public:
    static constexpr std::size_t BlockPoints = 1024;

    void PushBack(ChartPoint point);
    void PopFront();  // the ring must not be empty
    void Clear();

    std::size_t Size() const { return size_; }
    ChartPoint operator[](std::size_t index) const {
        const std::size_t at = head_ + index;
        const Block& block = *blocks_[at / BlockPoints];
        return {block.X[at % BlockPoints], block.Y[at % BlockPoints]};
    }

    // Calls visit(xs, ys, count) for the points [first, last) as contiguous runs, in order.
    template <typename Visit>
    void ForEachRun(std::size_t first, std::size_t last, Visit&& visit) const {
        for (std::size_t at = head_ + first, end = head_ + last; at < end;) {
            const std::size_t offset = at % BlockPoints;
            const std::size_t count = std::min(BlockPoints - offset, end - at);
            const Block& block = *blocks_[at / BlockPoints];
            visit(block.X + offset, block.Y + offset, count);
            at += count;
        }
    }

private:
    struct Block {
        double X[BlockPoints];
        float Y[BlockPoints];  // readings are single-precision values, so nothing is lost
    };

    std::deque<std::unique_ptr<Block>> blocks_;
    std::unique_ptr<Block> spare_;
    std::size_t head_ = 0;  // where the first point sits in the first block
    std::size_t size_ = 0;
};
