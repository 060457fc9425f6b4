#include "chart/ChartColumnReducer.h"

#include <cmath>

void ChartColumnReducer::Add(const double* xs, const float* ys, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        if (column_.Count == 0 || horizontal_(xs[i]) >= column_.End) {
            Finish();
            const ChartPoint point{xs[i], ys[i]};
            column_.End = std::floor(horizontal_(point.X)) + 1;
            column_.First = column_.Low = column_.High = column_.Last = point;
            column_.Count = 1;
            ++i;
            continue;
        }
        // The Xs are needed only to find where the column ends; the Ys are all read, and the
        // lowest and highest kept in locals so the loop runs in registers.
        const std::size_t end = EndOfColumn(xs, i, count);
        double low = column_.Low.Y, high = column_.High.Y;
        std::size_t lowAt = i, highAt = i;
        bool lower = false, higher = false;
        for (std::size_t k = i; k < end; ++k) {
            if (ys[k] < low) {
                low = ys[k];
                lowAt = k;
                lower = true;
            }
            if (ys[k] > high) {
                high = ys[k];
                highAt = k;
                higher = true;
            }
        }
        if (lower) {
            column_.Low = {xs[lowAt], low};
            column_.LowAt = column_.Count + (lowAt - i);
        }
        if (higher) {
            column_.High = {xs[highAt], high};
            column_.HighAt = column_.Count + (highAt - i);
        }
        column_.Last = {xs[end - 1], ys[end - 1]};
        column_.Count += end - i;
        i = end;
    }
}

// The first point from `from` on that lies beyond the column, where xs[from] lies in it. Readings
// come at a steady pace, so the end is first guessed from the spacing of the points; from the
// guess the step doubles until the end is passed, then halves to find it. Each probe is a likely
// cache miss, which is why a good guess matters.
std::size_t ChartColumnReducer::EndOfColumn(const double* xs, std::size_t from, std::size_t count) const {
    const auto inColumn = [&](std::size_t at) { return horizontal_(xs[at]) < column_.End; };
    std::size_t guess = from + 1;
    if (count - from > 2) {
        const double spacing = (xs[count - 1] - xs[from]) / static_cast<double>(count - 1 - from);
        const double columnEndX = (column_.End - horizontal_.Offset) / horizontal_.Scale;
        const double steps = std::ceil((columnEndX - xs[from]) / spacing);
        if (steps > 1 && steps < static_cast<double>(count - from))
            guess = from + static_cast<std::size_t>(steps);
    }
    if (guess == count)
        return count;
    std::size_t inside = from, beyond = count;  // xs[inside] is in the column, xs[beyond] past it
    if (inColumn(guess)) {
        inside = guess;
        for (std::size_t step = 1; inside + step < count; step *= 2) {
            if (!inColumn(inside + step)) {
                beyond = inside + step;
                break;
            }
            inside += step;
        }
    } else {
        beyond = guess;
        for (std::size_t step = 1; beyond - from > step; step *= 2) {
            if (inColumn(beyond - step)) {
                inside = beyond - step;
                break;
            }
            beyond -= step;
        }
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
    if (column_.Count == 0)
        return;
    const std::size_t last = column_.Count - 1;
    const bool lowFirst = column_.LowAt < column_.HighAt;
    const ChartPoint& earlier = lowFirst ? column_.Low : column_.High;
    const ChartPoint& later = lowFirst ? column_.High : column_.Low;
    const std::size_t earlierAt = lowFirst ? column_.LowAt : column_.HighAt;
    const std::size_t laterAt = lowFirst ? column_.HighAt : column_.LowAt;
    Emit(column_.First);
    if (earlierAt != 0 && earlierAt != last)
        Emit(earlier);
    if (laterAt != 0 && laterAt != last && laterAt != earlierAt)
        Emit(later);
    if (last != 0)
        Emit(column_.Last);
    column_ = {};
}
