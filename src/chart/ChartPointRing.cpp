#include "chart/ChartPointRing.h"

void ChartPointRing::PushBack(ChartPoint point) {
    const std::size_t at = head_ + size_;
    if (at / BlockPoints == blocks_.size()) {
        if (spare_)
            spare_->Reset();
        blocks_.push_back(spare_ ? std::move(spare_) : std::make_unique<ChartBlock>());
    }
    blocks_.back()->Push(point.X, static_cast<float>(point.Y));
    ++size_;
}

void ChartPointRing::PopFront() {
    ++head_;
    --size_;
    if (head_ == BlockPoints) {
        spare_ = std::move(blocks_.front());
        blocks_.pop_front();
        head_ = 0;
        ++droppedBlocks_;
    }
}

void ChartPointRing::Clear() {
    blocks_.clear();
    spare_.reset();
    head_ = 0;
    size_ = 0;
}
