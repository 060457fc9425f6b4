#include "chart/ChartTicker.h"

QVector<double> ChartTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> ticks = QCPAxisTicker::createTickVector(tickStep, range);
    // A tick that lands on the end of the drawn part by arithmetic should still count as on it.
    const double slack = range.size() * 1e-9;
    const double low = range.lower + range.size() * inset_ - slack;
    const double high = range.upper - range.size() * inset_ + slack;
    ticks.removeIf([&](double tick) { return tick < low || tick > high; });
    return ticks;
}
