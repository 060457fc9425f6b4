#pragma once

#include "chart/ChartColumnReducer.h"

#include <QRect>
#include <vector>

// The pixels a line two pixels wide paints, as filled rectangles: filling a rectangle costs the
// raster engine a fraction of stroking a wide segment. A pen of that width paints the pixels whose centres lie within
// one pixel of the line across and down, so pixel column c takes the line's heights over the two pixels centred on its
// right edge, widened by a pixel up and down.
class ChartSpans {
public:
    // The horizontal map for the reducer whose columns Build takes: pixel positions half a pixel
    // to the right, so that column c of the reducer holds the line over [c - 0.5, c + 0.5).
    static PixelMap ColumnMap(PixelMap horizontal) { return {horizontal.Scale, horizontal.Offset + 0.5}; }

    // The rectangles within `clip` for the line through the columns, in order.
    const std::vector<QRect>& Build(const std::vector<ChartColumn>& columns, QRect clip);

private:
    void Include(double column, double low, double high);
    std::size_t AddRun(std::size_t at);

    QRect clip_;
    std::vector<double> lows_, highs_;  // the line's extent in each column from clip's left on
    std::vector<int> tops_, bottoms_;   // the rows each pixel column paints; none where bottom < top
    std::vector<QRect> rects_;
};
