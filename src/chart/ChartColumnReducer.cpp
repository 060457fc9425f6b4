#include "chart/ChartColumnReducer.h"

#include <algorithm>
#include <cmath>

void ChartColumnReducer::Add(const ChartBlock& block, std::size_t first, std::size_t last) {
    std::size_t at = first;
    while (at < last) {
        const QPointF point(horizontal_(block.X(at)), vertical_(block.Y(at)));
        if (!open_ || point.x() >= column_.Index + 1) {
            Finish();
            column_ = {std::floor(point.x()), point, point, point.y(), point.y()};
            open_ = true;
            ++at;
            continue;
        }
        const std::size_t end = EndOfColumn(block, at, last);
        const ValueBounds bounds = block.BoundsOf(at, end);
        const double low = vertical_(bounds.Low), high = vertical_(bounds.High);
        column_.Top = std::min({column_.Top, low, high});
        column_.Bottom = std::max({column_.Bottom, low, high});
        column_.Last = QPointF(horizontal_(block.X(end - 1)), vertical_(block.Y(end - 1)));
        at = end;
    }
}

// The first point from `from` on that lies beyond the column, where the one at `from` lies in it.
// Xs a step apart give it by arithmetic, corrected by a step or two for rounding; other Xs are
// searched with a step that doubles until the end is passed, then halves to find it.
std::size_t ChartColumnReducer::EndOfColumn(const ChartBlock& block, std::size_t from, std::size_t last) const {
    const double end = column_.Index + 1;
    const auto inColumn = [&](std::size_t at) { return horizontal_(block.X(at)) < end; };
    if (block.Stepped() && block.Step() > 0) {
        const double steps =
            std::ceil(((end - horizontal_.Offset) / horizontal_.Scale - block.FirstX()) / block.Step());
        std::size_t guess = static_cast<std::size_t>(std::clamp(steps, double(from + 1), double(last)));
        while (guess > from + 1 && !inColumn(guess - 1))
            --guess;
        while (guess < last && inColumn(guess))
            ++guess;
        return guess;
    }
    std::size_t inside = from, beyond = last;  // the point at `inside` is in the column, at `beyond` past it
    for (std::size_t step = 1; inside + step < last; step *= 2) {
        if (!inColumn(inside + step)) {
            beyond = inside + step;
            break;
        }
        inside += step;
    }
    while (beyond - inside > 1) {
        const std::size_t middle = inside + (beyond - inside) / 2;
        if (inColumn(middle))
            inside = middle;
        else
            beyond = middle;
    }
    return beyond;
}

void ChartColumnReducer::Finish() {
    if (open_)
        columns_.push_back(column_);
    open_ = false;
}
