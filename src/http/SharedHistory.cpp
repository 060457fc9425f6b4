/*
 * Stores points in fixed blocks behind a shared list, so that adding one leaves earlier copies'
 * points unchanged.
 */
#include "http/SharedHistory.h"

const HistoryPoint& SharedHistory::operator[](uint64_t number) const {
    const uint64_t index = number - 1;
    // Number 4097 has index 4096: block 1, place 0. Subtracting First allows for the blocks
    // already dropped.
    return blocks_->List[index / BlockPoints - blocks_->First]->Points[index % BlockPoints];
}

void HistoryRecorder::Add(HistoryPoint point) {
    if (limit_ == 0)
        return;
    SharedHistory& h = history_;
    const uint64_t block = h.end_ / SharedHistory::BlockPoints;
    if (!h.blocks_ || block == h.blocks_->First + h.blocks_->List.size()) {
        // Copies only the block pointers; snapshots holding the old list keep it.
        auto grown = std::make_shared<SharedHistory::Blocks>(h.blocks_ ? *h.blocks_ : SharedHistory::Blocks{block, {}});
        grown->List.push_back(std::make_shared<SharedHistory::Block>());
        h.blocks_ = std::move(grown);
    }
    h.blocks_->List.back()->Points[h.end_ % SharedHistory::BlockPoints] = point;
    ++h.end_;
    if (h.Size() <= limit_)
        return;
    ++h.begin_;
    // A block goes only once begin_ has left it.
    if (h.begin_ / SharedHistory::BlockPoints > h.blocks_->First) {
        auto shrunk = std::make_shared<SharedHistory::Blocks>();
        shrunk->First = h.blocks_->First + 1;
        shrunk->List.assign(h.blocks_->List.begin() + 1, h.blocks_->List.end());
        h.blocks_ = std::move(shrunk);
    }
}
