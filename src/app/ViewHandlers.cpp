#include "app/Unit.h"

#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "os/Clock.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

#include <algorithm>
#include <optional>

// The view is read from the label's own visibility, not from whether it is on screen: the window
// may be hidden in the tray or not yet shown.
void TFormMain::TemperatureChartClick(QObject*) {
    chartFillsClient_ = true;
    Chart->setGeometry(rect());
    Temperature->setVisible(Temperature->isHidden());
    const bool labelView = !Temperature->isHidden();
    for (LabeledEdit* edit : {ProductName, ProductID, VendorName, VendorID})
        edit->setVisible(labelView);
    Chart->setVisible(!labelView);
    setAccessibleDescription(labelView ? LabelViewDescription : ChartViewDescription);
    // The keys go on working in the new view: a hidden box keeps no focus.
    if (labelView)
        ProductName->setFocus();
    else
        Chart->setFocus();
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Temperature->setGeometry(0, height() - Temperature->height(), width(), Temperature->height());
    if (chartFillsClient_)
        Chart->setGeometry(rect());
}

// The earlier readings are the oldest points on the chart, so they are the first pushed out: the
// chart holds SeriesCount points in all, and this run's line is what it would be without them.
void TFormMain::AddChartPoint(float Value) {
    if (Series1->Count() == 0) {
        PlaceEarlierReadings();
        EarlierReadings = {};  // placed for good
        Series1->AddXY(0, Value);
    } else {
        Series1->AddXY(Series1->LastX() + Cycle.GetTempMs / 1000, Value);
    }
    FastLineSeries* earlier = Chart->Earlier();
    const int earlierCount = earlier ? earlier->Count() : 0;
    if (Series1->Count() + earlierCount > SeriesCount)
        (earlierCount > 0 ? earlier : Series1)->DeleteFirst();
}

// Read before this run writes to the file. Until the first reading comes they stand before the start.
void TFormMain::RestoreHistory() {
    if (!History || Cycle.WorkDir.empty())
        return;
    EarlierReadings =
        ReadRecentHistory(Cycle.WorkDir + "/KORVELIN.csv", static_cast<std::size_t>(SeriesCount), HistoryInstants);
    if (!EarlierReadings.empty())
        PlaceEarlierReadings();
}

// Each earlier reading at its distance in seconds before now; one stamped later (a clock set back)
// is not from before and is left out.
void TFormMain::PlaceEarlierReadings() {
    if (EarlierReadings.empty())
        return;
    const std::optional<int64_t> now = HistoryInstants.Next(Clock::Current().LocalNow());
    std::vector<ChartPoint> points;
    points.reserve(EarlierReadings.size());
    for (const PastReading& reading : EarlierReadings)
        if (now && reading.Instant < *now)
            points.push_back({static_cast<double>(reading.Instant - *now), reading.Value});
    std::stable_sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) { return a.X < b.X; });
    Chart->ShowEarlier(points);
}
