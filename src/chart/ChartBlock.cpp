#include "chart/ChartBlock.h"

void ChartBlock::Push(double x, float y) {
    if (!xs_) {
        if (count_ == 0)
            firstX_ = x;
        else if (count_ == 1)
            step_ = x - firstX_;
        if (count_ > 0 && X(count_) != x) {
            xs_ = std::make_unique_for_overwrite<double[]>(Points);
            for (std::size_t at = 0; at < count_; ++at)
                xs_[at] = firstX_ + static_cast<double>(at) * step_;
        }
    }
    if (xs_)
        xs_[count_] = x;
    ys_[count_] = y;
    chunks_[count_ / ChunkPoints].Include(y);
    bounds_.Include(y);
    ++count_;
}

void ChartBlock::Reset() {
    std::fill(std::begin(chunks_), std::end(chunks_), ValueBounds{});
    bounds_ = {};
    xs_.reset();
    count_ = 0;
}

ValueBounds ChartBlock::BoundsOf(std::size_t first, std::size_t last) const {
    ValueBounds bounds;
    std::size_t at = first;
    // Up to the first chunk boundary, then whole chunks (the last one held may be partly filled:
    // its bounds are still those of the points held), then the rest.
    for (; at < last && at % ChunkPoints != 0; ++at)
        bounds.Include(ys_[at]);
    for (; at + ChunkPoints <= last || (at < last && last == count_); at += ChunkPoints)
        bounds.Include(chunks_[at / ChunkPoints]);
    for (; at < last; ++at)
        bounds.Include(ys_[at]);
    return bounds;
}
