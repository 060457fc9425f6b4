#include "chart/FastLineSeries.h"

#include <algorithm>
#include <cmath>

namespace {

// The chart's axes are linear, so one scale and offset carry a value to its pixel.
PixelMap PixelMapOf(const QCPAxis& axis) {
    const QCPRange range = axis.range();
    const double low = axis.coordToPixel(range.lower);
    const double scale = (axis.coordToPixel(range.upper) - low) / range.size();
    return {scale, low - scale * range.lower};
}

bool InDomain(double value, QCP::SignDomain domain) {
    return domain == QCP::sdBoth || (domain == QCP::sdPositive ? value > 0 : value < 0);
}

QCPRange RangeOf(const ValueBounds& bounds, bool& found) {
    found = !bounds.Empty();
    return found ? QCPRange(bounds.Low, bounds.High) : QCPRange();
}

}  // namespace

FastLineSeries::FastLineSeries(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPAbstractPlottable(keyAxis, valueAxis) {
    setPen(QPen(Qt::blue, 2));
    setBrush(Qt::NoBrush);
    // A smoothed wide line costs the raster engine about five times as much.
    setAntialiased(false);
    setSelectable(QCP::stNone);
}

void FastLineSeries::AddXY(double x, float y) {
    points_.PushBack({x, y});
    values_.Added(points_);
    Changed();
}

void FastLineSeries::DeleteFirst() {
    if (points_.Size() == 0)
        return;
    points_.PopFront();
    values_.Dropped(points_);
    Changed();
}

void FastLineSeries::Clear() {
    points_.Clear();
    values_.Clear();
    Changed();
}

void FastLineSeries::Changed() const {
    if (OnChange)
        OnChange();
}

std::size_t FastLineSeries::FirstAtOrAfter(double key) const {
    std::size_t low = 0, high = points_.Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (points_[middle].X < key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::size_t FastLineSeries::FirstAfter(double key) const {
    std::size_t low = 0, high = points_.Size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (points_[middle].X <= key)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

QCPRange FastLineSeries::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const {
    std::size_t first = 0, last = points_.Size();
    if (inSignDomain == QCP::sdPositive)
        first = FirstAfter(0);
    else if (inSignDomain == QCP::sdNegative)
        last = FirstAtOrAfter(0);
    foundRange = first < last;
    return foundRange ? QCPRange(points_[first].X, points_[last - 1].X) : QCPRange();
}

QCPRange FastLineSeries::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                       const QCPRange& inKeyRange) const {
    const bool everyKey = inKeyRange == QCPRange();
    if (everyKey && inSignDomain == QCP::sdBoth)
        return RangeOf(values_.Current(points_), foundRange);
    const std::size_t first = everyKey ? 0 : FirstAtOrAfter(inKeyRange.lower);
    const std::size_t last = everyKey ? points_.Size() : FirstAfter(inKeyRange.upper);
    ValueBounds bounds;
    points_.ForEachRun(first, std::max(first, last), [&](const ChartBlock& block, std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            if (InDomain(block.Y(at), inSignDomain))
                bounds.Include(block.Y(at));
    });
    return RangeOf(bounds, foundRange);
}

double FastLineSeries::selectTest(const QPointF& pos, bool onlySelectable, QVariant*) const {
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    if ((onlySelectable && mSelectable == QCP::stNone) || points_.Size() == 0 || !keyAxis || !valueAxis ||
        !keyAxis->axisRect()->rect().contains(pos.toPoint()))
        return -1;
    // Only the points near the pointer's column can be nearest, with one more at each side for the
    // segments that cross it.
    const double tolerance = mParentPlot->selectionTolerance();
    const double keyA = keyAxis->pixelToCoord(pos.x() - tolerance);
    const double keyB = keyAxis->pixelToCoord(pos.x() + tolerance);
    std::size_t first = FirstAtOrAfter(std::min(keyA, keyB));
    std::size_t last = std::min(FirstAfter(std::max(keyA, keyB)) + 1, points_.Size());
    first = first > 0 ? first - 1 : 0;

    const QCPVector2D target(pos);
    const auto pixel = [&](std::size_t i) { return QCPVector2D(coordsToPixels(points_[i].X, points_[i].Y)); };
    double nearest = (pixel(first) - target).lengthSquared();
    for (std::size_t i = first + 1; i < last; ++i)
        nearest = std::min(nearest, target.distanceSquaredToLine(pixel(i - 1), pixel(i)));
    return std::sqrt(nearest);
}

void FastLineSeries::draw(QCPPainter* painter) {
    const QCPAxis* keyAxis = mKeyAxis.data();
    const QCPAxis* valueAxis = mValueAxis.data();
    if (points_.Size() < 2 || !keyAxis || !valueAxis)
        return;
    // The points in view and one beyond each side, so the line runs on to the plot's edges.
    std::size_t first = FirstAtOrAfter(keyAxis->range().lower);
    first = first > 0 ? first - 1 : 0;
    const std::size_t last = std::min(FirstAfter(keyAxis->range().upper) + 1, points_.Size());

    columns_.clear();
    ChartColumnReducer reducer(ChartSpans::ColumnMap(PixelMapOf(*keyAxis)), PixelMapOf(*valueAxis), columns_);
    points_.ForEachRun(
        first, last, [&](const ChartBlock& block, std::size_t from, std::size_t to) { reducer.Add(block, from, to); });
    reducer.Finish();

    const std::vector<QRect>& spans = spans_.Build(columns_, clipRect());
    painter->setPen(Qt::NoPen);
    painter->setBrush(mPen.color());
    painter->drawRects(spans.data(), static_cast<int>(spans.size()));
}

void FastLineSeries::drawLegendIcon(QCPPainter* painter, const QRectF& rect) const {
    painter->setPen(mPen);
    painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
}
