#pragma once

#include "chart/ChartBlock.h"

#include <cstddef>
#include <deque>
#include <memory>

struct ChartPoint {
    double X, Y;
};

// The chart's points in the order they came, added at the end and dropped at the start, both in
// constant time. They live in blocks of a fixed size rather than one array that doubles when full;
// the block emptied at the front is kept and reused at the back, so a full series slides without
// allocating. Points a reading apart cost a little over four bytes each.
class ChartPointRing {
public:
    static constexpr std::size_t BlockPoints = ChartBlock::Points;

    void PushBack(ChartPoint point);
    void PopFront();  // the ring must not be empty
    void Clear();

    std::size_t Size() const { return size_; }
    ChartPoint operator[](std::size_t index) const {
        const std::size_t at = head_ + index;
        const ChartBlock& block = *blocks_[at / BlockPoints];
        return {block.X(at % BlockPoints), block.Y(at % BlockPoints)};
    }

    // The blocks, the first one holding the first point at Head(). Blocks are numbered from the
    // first ever added, so a number names the same block while it is held.
    std::size_t Head() const { return head_; }
    std::size_t BlockCount() const { return blocks_.size(); }
    const ChartBlock& Block(std::size_t index) const { return *blocks_[index]; }
    std::size_t FirstBlockNumber() const { return droppedBlocks_; }

    // Calls visit(block, first, last) for the points [first, last) of the ring as runs within
    // blocks, in order; first and last are positions within the block.
    template <typename Visit>
    void ForEachRun(std::size_t first, std::size_t last, Visit&& visit) const {
        for (std::size_t at = head_ + first, end = head_ + last; at < end;) {
            const std::size_t offset = at % BlockPoints;
            const std::size_t count = std::min(BlockPoints - offset, end - at);
            visit(*blocks_[at / BlockPoints], offset, offset + count);
            at += count;
        }
    }

private:
    std::deque<std::unique_ptr<ChartBlock>> blocks_;
    std::unique_ptr<ChartBlock> spare_;
    std::size_t head_ = 0;  // where the first point sits in the first block
    std::size_t size_ = 0;
    std::size_t droppedBlocks_ = 0;
};
