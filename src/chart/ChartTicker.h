#pragma once

#include <qcustomplot.h>

// Ticks for an axis drawn over only the middle of its side: the outer `inset` of the axis range at
// each end gets no tick, label or grid line.
class ChartTicker : public QCPAxisTicker {
public:
    explicit ChartTicker(double inset) : inset_(inset) {}

protected:
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    double inset_;
};
