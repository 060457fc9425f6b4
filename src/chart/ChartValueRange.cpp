#include "chart/ChartValueRange.h"

namespace {

ValueBounds BoundsOf(const ChartPointRing& points, std::size_t first, std::size_t last) {
    ValueBounds bounds;
    points.ForEachRun(first, last, [&](const double*, const float* ys, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            bounds.Include(ys[i]);
    });
    return bounds;
}

}  // namespace

void ChartValueRange::Dropped(const ChartPointRing& points) {
    if (frontDropped_ < frontSize_)
        ++frontDropped_;
    if (frontDropped_ == frontSize_)
        Rebuild(points);
}

void ChartValueRange::Clear() {
    suffix_.clear();
    frontSize_ = 0;
    frontDropped_ = 0;
    back_ = {};
}

ValueBounds ChartValueRange::Current(const ChartPointRing& points) const {
    ValueBounds bounds = back_;
    if (frontDropped_ < frontSize_) {
        const std::size_t chunk = frontDropped_ / ChunkPoints;
        const std::size_t chunkEnd = std::min((chunk + 1) * ChunkPoints, frontSize_);
        bounds.Include(BoundsOf(points, 0, chunkEnd - frontDropped_));
        if (chunk + 1 < suffix_.size())
            bounds.Include(suffix_[chunk + 1]);
    }
    return bounds;
}

void ChartValueRange::Rebuild(const ChartPointRing& points) {
    frontSize_ = points.Size();
    frontDropped_ = 0;
    back_ = {};
    suffix_.assign((frontSize_ + ChunkPoints - 1) / ChunkPoints, {});
    ValueBounds later;
    for (std::size_t chunk = suffix_.size(); chunk-- > 0;) {
        later.Include(BoundsOf(points, chunk * ChunkPoints, std::min((chunk + 1) * ChunkPoints, frontSize_)));
        suffix_[chunk] = later;
    }
}
