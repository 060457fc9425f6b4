#pragma once

#include "chart/ChartColumnReducer.h"
#include "chart/ChartPointRing.h"
#include "chart/ChartSpans.h"
#include "chart/ChartValueRange.h"

#include <qcustomplot.h>
#include <functional>
#include <vector>

// The one line of the chart: points in ascending X, appended at the end and dropped at the start.
// Adding and dropping a point take constant time, and so does finding the range the axes need. A
// frame reduces the points to one column each pixel across and fills the line's pixels column by
// column, so it costs about the same whether the series holds a hundred points or a million.
class FastLineSeries : public QCPAbstractPlottable {
public:
    FastLineSeries(QCPAxis* keyAxis, QCPAxis* valueAxis);

    void AddXY(double x, float y);
    void DeleteFirst();
    void Clear();
    int Count() const { return static_cast<int>(points_.Size()); }
    double X(int index) const { return points_[static_cast<std::size_t>(index)].X; }
    double Y(int index) const { return points_[static_cast<std::size_t>(index)].Y; }
    double LastX() const { return X(Count() - 1); }

    // Called after every change of the points.
    std::function<void()> OnChange;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    std::size_t FirstAtOrAfter(double key) const;
    std::size_t FirstAfter(double key) const;
    void Changed() const;

    ChartPointRing points_;
    ChartValueRange values_;
    // Kept from frame to frame: fresh buffers cost page faults on every frame.
    std::vector<ChartColumn> columns_;
    ChartSpans spans_;
};
