#include "chart/ChartSpans.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Nothing = std::numeric_limits<double>::infinity();

}  // namespace

void ChartSpans::Include(double column, double low, double high) {
    const auto at = static_cast<std::size_t>(column - clip_.left());
    lows_[at] = std::min({lows_[at], low, high});
    highs_[at] = std::max({highs_[at], low, high});
}

const std::vector<QRect>& ChartSpans::Build(const std::vector<ChartColumn>& columns, QRect clip) {
    clip_ = clip;
    rects_.clear();
    // Columns clip.left() up to clip.right() + 1: pixel column c needs the reducer's c and c + 1.
    const double first = clip.left(), last = clip.right() + 1;
    lows_.assign(static_cast<std::size_t>(clip.width() + 1), Nothing);
    highs_.assign(lows_.size(), -Nothing);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ChartColumn& column = columns[i];
        if (column.Index >= first && column.Index <= last)
            Include(column.Index, column.Top, column.Bottom);
        if (i == 0)
            continue;
        // The segment from the previous column's last point to this one's first: its heights at
        // the borders of every column it crosses.
        const QPointF from = columns[i - 1].Last, to = column.First;
        const double slope = (to.y() - from.y()) / (to.x() - from.x());
        const auto heightAt = [&](double x) { return from.y() + (x - from.x()) * slope; };
        const double start = std::max(columns[i - 1].Index, first), end = std::min(column.Index, last);
        for (double c = start; c <= end; ++c)
            Include(c, heightAt(std::max(c, from.x())), heightAt(std::min(c + 1, to.x())));
    }

    // Each pixel column's rows, then rectangles: the raster engine fills a rectangle row by row,
    // so rows shared by neighbouring columns are filled once, as one wide row.
    tops_.assign(static_cast<std::size_t>(clip.width()), 0);
    bottoms_.assign(tops_.size(), -1);
    for (std::size_t at = 0; at < tops_.size(); ++at) {
        const double low = std::min(lows_[at], lows_[at + 1]), high = std::max(highs_[at], highs_[at + 1]);
        if (low > high)
            continue;
        const double top = std::max(std::ceil(low - 1.5), double(clip.top()));
        const double bottom = std::min(std::ceil(high + 0.5) - 1, double(clip.bottom()));
        if (top <= bottom) {
            tops_[at] = static_cast<int>(top);
            bottoms_[at] = static_cast<int>(bottom);
        }
    }
    for (std::size_t at = 0; at < tops_.size();)
        at = AddRun(at);
    return rects_;
}

// From the column at `at` on, the rows that it and the next columns all paint, for as long as those
// keep at least half the rows of the first column, as one rectangle; the rest of each column's rows
// above and below it as rectangles one column wide. Returns the column after the run.
std::size_t ChartSpans::AddRun(std::size_t at) {
    if (tops_[at] > bottoms_[at])
        return at + 1;
    int top = tops_[at], bottom = bottoms_[at];
    const int least = (bottom - top + 2) / 2;
    std::size_t end = at + 1;
    for (; end < tops_.size(); ++end) {
        const int sharedTop = std::max(top, tops_[end]), sharedBottom = std::min(bottom, bottoms_[end]);
        if (sharedBottom - sharedTop + 1 < least)
            break;
        top = sharedTop;
        bottom = sharedBottom;
    }
    const int left = clip_.left() + static_cast<int>(at);
    rects_.emplace_back(QPoint(left, top), QPoint(left + static_cast<int>(end - at) - 1, bottom));
    for (std::size_t column = at; column < end; ++column) {
        const int x = clip_.left() + static_cast<int>(column);
        if (tops_[column] < top)
            rects_.emplace_back(QPoint(x, tops_[column]), QPoint(x, top - 1));
        if (bottoms_[column] > bottom)
            rects_.emplace_back(QPoint(x, bottom + 1), QPoint(x, bottoms_[column]));
    }
    return end;
}
