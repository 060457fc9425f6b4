#pragma once

#include <qcustomplot.h>

// The chart's title line(s) in bold Arial, drawn only within the chart's margins: where its usual
// size does not fit there (a reading below zero in the narrowest window, say), it gets the largest
// size that does. The size is found as the chart lays out a frame, so a title changed while the
// chart is not on screen costs no measuring.
class ChartTitle : public QCPTextElement {
public:
    explicit ChartTitle(QCustomPlot* chart);

    void update(UpdatePhase phase) override;

private:
    void Fit(int room, double scale);

    // What the size was last found for: frames that change none of them keep it.
    QString fittedText_;
    int fittedRoom_ = -1;
    double fittedScale_ = 0;
};
