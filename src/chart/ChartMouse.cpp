#include "chart/Chart.h"

#include <QMouseEvent>
#include <QRubberBand>
#include <cstdlib>

namespace {

// Shorter drags are taken for a click or a shaky double-click, not a zoom.
constexpr int MinimumDrag = 8;

}  // namespace

void Chart::mousePressEvent(QMouseEvent* event) {
    // Another button during a drag is ignored. A drag whose release never came (a popup took the
    // pointer, say) is over once its button is pressed again or seen up.
    const bool duringDrag =
        dragButton_ != Qt::NoButton && event->button() != dragButton_ && event->buttons().testFlag(dragButton_);
    if (duringDrag || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton))
        return;
    dragButton_ = event->button();
    dragStart_ = dragLast_ = event->position().toPoint();
}

void Chart::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragButton_ == Qt::LeftButton) {
        rubberBand_->setGeometry(QRect(dragStart_, at).normalized());
        rubberBand_->show();
    } else if (dragButton_ == Qt::RightButton) {
        ScrollVertically(dragLast_.y(), at.y());
    }
    dragLast_ = at;
}

void Chart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != dragButton_)
        return;
    const QPoint at = event->position().toPoint();
    const Qt::MouseButton button = dragButton_;
    dragButton_ = Qt::NoButton;
    if (button == Qt::LeftButton) {
        rubberBand_->hide();
        EndZoomDrag(at);
    } else {
        ScrollVertically(dragLast_.y(), at.y());
    }
}

void Chart::EndZoomDrag(QPoint end) {
    const QPoint drag = end - dragStart_;
    if (std::abs(drag.x()) < MinimumDrag && std::abs(drag.y()) < MinimumDrag) {
        FollowPoints();  // readings that came during the press
        return;
    }
    if (drag.x() > 0 && drag.y() > 0) {
        xAxis->setRange(xAxis->pixelToCoord(dragStart_.x()), xAxis->pixelToCoord(end.x()));
        ShowValues(QCPRange(yAxis->pixelToCoord(end.y()), yAxis->pixelToCoord(dragStart_.y())));
        axesHeld_ = true;
    } else {
        axesHeld_ = false;
        ScaleToPoints();
    }
    Redraw();
}

// The line follows the pointer up and down; sideways movement is not used.
void Chart::ScrollVertically(int fromY, int toY) {
    if (fromY == toY)
        return;
    yAxis->moveRange(yAxis->pixelToCoord(fromY) - yAxis->pixelToCoord(toY));
    axesHeld_ = true;
    Redraw();
}
