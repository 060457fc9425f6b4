#include "platform/ChartSegments.h"

#include <algorithm>

bool ClipToRect(QLineF& segment, const QRectF& bounds) {
    const QPointF start = segment.p1();
    const QPointF delta = segment.p2() - start;
    double enter = 0, leave = 1;
    // Each edge as (direction component, distance inside): the parameter range on the inner side
    // of all four edges is what remains.
    const double edges[4][2] = {
        {-delta.x(), start.x() - bounds.left()},
        {delta.x(), bounds.right() - start.x()},
        {-delta.y(), start.y() - bounds.top()},
        {delta.y(), bounds.bottom() - start.y()},
    };
    for (const auto& [toward, inside] : edges) {
        if (toward == 0) {
            if (inside < 0)
                return false;
            continue;
        }
        const double t = inside / toward;
        if (toward < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        if (enter > leave)
            return false;
    }
    segment = QLineF(start + delta * enter, start + delta * leave);
    return true;
}

void JoinWithin(const std::vector<QPointF>& vertices, const QRectF& bounds, std::vector<QLineF>& segments) {
    segments.clear();
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        QLineF segment(vertices[i - 1], vertices[i]);
        if (ClipToRect(segment, bounds))
            segments.push_back(segment);
    }
}
