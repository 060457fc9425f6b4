#pragma once

#include "chart/ChartBlock.h"

#include <QPointF>
#include <cstddef>
#include <vector>

// A linear mapping from data values to device pixels along one axis.
struct PixelMap {
    double Scale = 1;
    double Offset = 0;
    double operator()(double value) const { return value * Scale + Offset; }
};

// What a line through many points does within one column of the horizontal map, in mapped units:
// where it enters and leaves the column (its first and last point there) and how high and low it
// reaches (Top is the smallest mapped value, Bottom the largest).
struct ChartColumn {
    double Index = 0;  // the column holds the mapped Xs from Index up to Index + 1
    QPointF First, Last;
    double Top = 0, Bottom = 0;
};

// Reduces a line through many points to one ChartColumn per column it has points in. Whole chunks
// of a block that fall into one column are taken from the block's chunk bounds, so a column of
// thousands of points costs a few dozen reads. Points must come in ascending X, and the horizontal
// map must grow with X.
class ChartColumnReducer {
public:
    ChartColumnReducer(PixelMap horizontal, PixelMap vertical, std::vector<ChartColumn>& columns)
        : horizontal_(horizontal), vertical_(vertical), columns_(columns) {}

    // The points [first, last) of the block, after those added before.
    void Add(const ChartBlock& block, std::size_t first, std::size_t last);
    // Emits the column in progress.
    void Finish();

private:
    std::size_t EndOfColumn(const ChartBlock& block, std::size_t from, std::size_t last) const;

    PixelMap horizontal_, vertical_;
    std::vector<ChartColumn>& columns_;
    ChartColumn column_;
    bool open_ = false;
};
