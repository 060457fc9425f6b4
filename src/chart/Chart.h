#pragma once

#include "chart/ChartPointRing.h"
#include "chart/ChartTitle.h"

#include <qcustomplot.h>
#include <vector>

class FastLineSeries;
class QRubberBand;

// The chart of recent readings: a flat chart with a gradient background, a title line and one fast
// line series. Both axes follow the points until the user zooms (left drag towards the lower
// right) or scrolls (right drag, vertical only); a left drag in any other direction lets them
// follow the points again. While the chart is not on screen, changes are only noted; it is drawn
// once when it shows.
class Chart : public QCustomPlot {
public:
    explicit Chart(QWidget* parent = nullptr);

    QString TitleLine() const;
    void SetTitleLine(const QString& line);
    QString NewestPoint() const;  // as a screen reader tells it
    QFont TitleFont() const { return title_->font(); }
    FastLineSeries* Series1() const { return series_; }
    // The readings from before this run, a lighter line under Series1; none until first shown.
    FastLineSeries* Earlier() const { return earlier_; }
    void ShowEarlier(const std::vector<ChartPoint>& points);  // in ascending X

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FollowPoints();
    void Redraw();
    void ScaleToPoints();
    void ShowValues(const QCPRange& values);
    void EndZoomDrag(QPoint end);
    void ScrollVertically(int fromY, int toY);

    ChartTitle* title_;
    FastLineSeries* series_;
    FastLineSeries* earlier_ = nullptr;
    QRubberBand* rubberBand_;
    bool axesHeld_ = false;  // by a zoom or a scroll
    bool stale_ = false;     // changed while not on screen
    Qt::MouseButton dragButton_ = Qt::NoButton;
    QPoint dragStart_, dragLast_;
};
