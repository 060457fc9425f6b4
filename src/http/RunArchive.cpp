/*
 * Passes readings to the thinner and joins the finished minutes with the points it still holds.
 */
#include "http/RunArchive.h"

#include <algorithm>

void RunArchive::Add(HistoryPoint point) { thinner_.Add(point); }

RunHistory RunArchive::History() const {
    RunHistory history{minutes_.History(), {}, 0};
    const std::span<const HistoryPoint> current = thinner_.Pending();
    history.CurrentCount = current.size();
    // Current has room for two points, and std::copy checks no bounds.
    std::copy(current.begin(), current.end(), history.Current.begin());
    return history;
}
