#include "app/Unit.h"

#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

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

void TFormMain::AddChartPoint(float Value) {
    if (Series1->Count() == 0)
        Series1->AddXY(0, Value);
    else
        Series1->AddXY(Series1->LastX() + Cycle.GetTempMs / 1000, Value);
    if (Series1->Count() > SeriesCount)
        Series1->DeleteFirst();
}
