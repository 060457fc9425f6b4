#pragma once

#include <qcustomplot.h>

class FastLineSeries;

// The chart of recent readings: a flat chart with a gradient background, a title line and one fast
// line series.
class Chart : public QCustomPlot {
public:
    explicit Chart(QWidget* parent = nullptr);

    QString TitleLine() const;
    void SetTitleLine(const QString& line);
    FastLineSeries* Series1() const { return series_; }

private:
    QCPTextElement* title_;
    FastLineSeries* series_;
};
