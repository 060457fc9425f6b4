#pragma once

#include "chart/ChartPointRing.h"

#include <QPointF>
#include <cstddef>
#include <vector>

// A linear mapping from data values to device pixels along one axis.
struct PixelMap {
    double Scale = 1;
    double Offset = 0;
    double operator()(double value) const { return value * Scale + Offset; }
};

// Reduces a line through many points to at most four vertices per pixel column: the first, lowest,
// highest and last point that falls into the column, in their original order. Joined in order they
// reach the same heights in every column as the full line and join the columns by the same
// segments, so they draw the full line's picture but for a few stray pixels of its tiny segments.
// Points must come in ascending X, and the horizontal map must grow with X.
class ChartColumnReducer {
public:
    ChartColumnReducer(PixelMap horizontal, PixelMap vertical, std::vector<QPointF>& vertices)
        : horizontal_(horizontal), vertical_(vertical), vertices_(vertices) {}

    // The next `count` points.
    void Add(const double* xs, const float* ys, std::size_t count);
    // Emits the vertices of the column in progress.
    void Finish();

private:
    struct Column {
        double End = 0;  // the pixel where the next column starts
        ChartPoint First{}, Low{}, High{}, Last{};
        std::size_t Count = 0, LowAt = 0, HighAt = 0;  // positions within the column
    };

    std::size_t EndOfColumn(const double* xs, std::size_t from, std::size_t count) const;
    void Emit(ChartPoint point) { vertices_.emplace_back(horizontal_(point.X), vertical_(point.Y)); }

    PixelMap horizontal_, vertical_;
    std::vector<QPointF>& vertices_;
    Column column_;
};
