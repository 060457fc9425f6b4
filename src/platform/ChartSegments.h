#pragma once

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <vector>

// Joins consecutive vertices into segments for one QPainter::drawLines call (a wide polyline over
// thousands of vertices is many times slower in the raster engine). Each segment is cut to `bounds`
// and dropped when it misses them: in a deep zoom a segment's ends can lie millions of pixels away.
void JoinWithin(const std::vector<QPointF>& vertices, const QRectF& bounds, std::vector<QLineF>& segments);

// Cuts `segment` to the part inside `bounds`; false when no part of it is inside.
bool ClipToRect(QLineF& segment, const QRectF& bounds);
