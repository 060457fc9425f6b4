#pragma once

#include <qcustomplot.h>

// Ticks for the horizontal axis, whose labels grow long with the seconds before this start: the
// readable step of about five ticks unless its labels would come closer than a space to each other,
// then the next readable step whose labels do not. They are measured where the axis lay at its last
// layout.
class ChartTimeTicker : public QCPAxisTicker {
public:
    explicit ChartTimeTicker(const QCPAxis& axis) : axis_(axis) {}

protected:
    double getTickStep(const QCPRange& range) override;

private:
    bool LabelsKeepApart(double tickStep, const QCPRange& range);

    const QCPAxis& axis_;
};
