#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>

// The lowest and highest of some values; empty until the first is included.
struct ValueBounds {
    float Low = std::numeric_limits<float>::infinity();
    float High = -std::numeric_limits<float>::infinity();

    bool Empty() const { return Low > High; }
    void Include(float value) {
        Low = std::min(Low, value);
        High = std::max(High, value);
    }
    void Include(const ValueBounds& other) {
        Low = std::min(Low, other.Low);
        High = std::max(High, other.High);
    }
};

// A fixed number of consecutive points of the chart. Readings come one interval apart, so the Xs
// of a block are kept as its first X and the step, exactly as long as every X so far is that first
// X plus a whole number of steps; the first X that is not turns the block into a plain array of
// Xs. The lowest and highest Y of every chunk of the block are kept as points come, so a pass over
// many points reads one pair per chunk instead of every Y.
class ChartBlock {
public:
    static constexpr std::size_t Points = 1024;
    static constexpr std::size_t ChunkPoints = 32;
    static constexpr std::size_t Chunks = Points / ChunkPoints;

    void Push(double x, float y);  // the block must not be full
    void Reset();

    std::size_t Count() const { return count_; }
    bool Stepped() const { return !xs_; }
    double FirstX() const { return firstX_; }
    double Step() const { return step_; }
    double X(std::size_t at) const { return xs_ ? xs_[at] : firstX_ + static_cast<double>(at) * step_; }
    float Y(std::size_t at) const { return ys_[at]; }
    const float* Ys() const { return ys_; }
    const ValueBounds& Bounds() const { return bounds_; }
    // Bounds of the Ys at [first, last), from the chunks' bounds where whole chunks lie inside.
    ValueBounds BoundsOf(std::size_t first, std::size_t last) const;

private:
    float ys_[Points];  // readings are single-precision values, so nothing is lost
    ValueBounds chunks_[Chunks];
    ValueBounds bounds_;
    double firstX_ = 0, step_ = 0;
    std::unique_ptr<double[]> xs_;  // only once the Xs stopped coming at one step
    std::size_t count_ = 0;
};
