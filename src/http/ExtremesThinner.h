#pragma once

#include "http/SharedHistory.h"

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

// Points reduced to at most two in each bucket of `width` seconds counted from `origin`: the
// bucket's lowest and its highest, at their own times and in their order, so a line drawn through
// what is left reaches every peak and every trough the readings did. A bucket of one value keeps its
// first point. Points come in time order; one from an earlier bucket (a clock set back) starts a new
// bucket, as one from a later bucket does.
class ExtremesThinner {
public:
    using Emit = std::function<void(const HistoryPoint&)>;

    ExtremesThinner(int64_t origin, int64_t width, Emit output)
        : origin_(origin), width_(width), output_(std::move(output)) {}

    void Add(const HistoryPoint& point) {
        const int64_t bucket = BucketOf(point.Time);
        if (count_ == 0 || bucket != bucket_) {
            Finish();
            bucket_ = bucket;
            kept_[0] = point;
            count_ = 1;
            lowest_ = highest_ = 0;
            return;
        }
        if (point.Value < kept_[lowest_].Value)
            Replace(lowest_, highest_, point);
        else if (point.Value > kept_[highest_].Value)
            Replace(highest_, lowest_, point);
    }

    // Emits the bucket in progress.
    void Finish() {
        for (const HistoryPoint& point : Pending())
            output_(point);
        count_ = 0;
    }

    // The bucket in progress as Finish would emit it.
    std::span<const HistoryPoint> Pending() const { return {kept_, count_}; }

private:
    int64_t BucketOf(int64_t time) const {
        const int64_t offset = time - origin_;
        return offset >= 0 ? offset / width_ : (offset + 1) / width_ - 1;
    }

    // The new extreme takes the place of the old one; the other extreme keeps its point, and the two
    // stay in time order.
    void Replace(uint8_t& extreme, uint8_t& other, const HistoryPoint& point) {
        if (count_ == 1) {
            kept_[1] = point;
            count_ = 2;
            extreme = 1;
            other = 0;
            return;
        }
        if (extreme == 0) {
            kept_[0] = kept_[1];
            kept_[1] = point;
            extreme = 1;
            other = 0;
            return;
        }
        kept_[1] = point;
    }

    int64_t origin_, width_;
    Emit output_;
    int64_t bucket_ = 0;
    HistoryPoint kept_[2];
    size_t count_ = 0;
    uint8_t lowest_ = 0, highest_ = 0;  // places in kept_
};
