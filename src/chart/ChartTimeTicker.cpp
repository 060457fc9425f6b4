#include "chart/ChartTimeTicker.h"

#include <cmath>
#include <limits>

namespace {

// Readable steps are 1, 2, 2.5 and 5 times a power of ten.
double NextReadableStep(double tickStep) {
    const double magnitude = std::pow(10.0, std::floor(std::log10(tickStep)));
    for (double readable : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (readable * magnitude > tickStep * (1 + 1e-9))
            return readable * magnitude;
    return 20 * magnitude;  // the logarithm came out just under a whole number
}

}  // namespace

double ChartTimeTicker::getTickStep(const QCPRange& range) {
    double step = QCPAxisTicker::getTickStep(range);
    // A step longer than the range leaves at most one label, which always keeps apart.
    while (!LabelsKeepApart(step, range))
        step = NextReadableStep(step);
    return step;
}

bool ChartTimeTicker::LabelsKeepApart(double tickStep, const QCPRange& range) {
    if (axis_.axisRect()->width() <= 0)
        return true;  // not laid out yet: measured again once it is
    const QFontMetricsF metrics(axis_.tickLabelFont());
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    const QLocale locale = axis_.parentPlot()->locale();
    const QChar format = axis_.numberFormat().at(0);
    double lastRight = -std::numeric_limits<double>::infinity();
    for (double tick : createTickVector(tickStep, range)) {
        if (!range.contains(tick))
            continue;
        const double halfWidth =
            metrics.boundingRect(getTickLabel(tick, locale, format, axis_.numberPrecision())).width() / 2;
        const double centre = axis_.coordToPixel(tick);
        if (centre - halfWidth < lastRight + gap)
            return false;
        lastRight = centre + halfWidth;
    }
    return true;
}
