#include "chart/ChartPointRing.h"

void ChartPointRing::PushBack(ChartPoint point) {
    const std::size_t at = head_ + size_;
    if (at / BlockPoints == blocks_.size())
        blocks_.push_back(spare_ ? std::move(spare_) : std::make_unique_for_overwrite<Block>());
    Block& block = *blocks_[at / BlockPoints];
    block.X[at % BlockPoints] = point.X;
    block.Y[at % BlockPoints] = static_cast<float>(point.Y);
    ++size_;
}

void ChartPointRing::PopFront() {
    ++head_;
    --size_;
    if (head_ == BlockPoints) {
        spare_ = std::move(blocks_.front());
        blocks_.pop_front();
        head_ = 0;
    }
}

void ChartPointRing::Clear() {
    blocks_.clear();
    spare_.reset();
    head_ = 0;
    size_ = 0;
}
