#pragma once

#include <cstddef>
#include <deque>
#include <utility>

// The one line of the chart: points in ascending X, appended at the end and dropped at the start.
class FastLineSeries {
public:
    void AddXY(double x, double y);
    void DeleteFirst();
    void Clear();
    int Count() const { return static_cast<int>(points_.size()); }
    double X(int index) const { return points_[static_cast<std::size_t>(index)].first; }
    double Y(int index) const { return points_[static_cast<std::size_t>(index)].second; }
    double LastX() const { return points_.back().first; }

private:
    std::deque<std::pair<double, double>> points_;
};
