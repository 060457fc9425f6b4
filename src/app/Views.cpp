#include "app/Unit.h"

#include "platform/Chart.h"
#include "platform/GradientLabel.h"
#include "platform/LabeledEdit.h"

void TFormMain::TemperatureChartClick(QObject*) {
    chartFillsClient_ = true;
    Chart->setGeometry(rect());
    Temperature->setVisible(!Temperature->isVisible());
    const bool labelView = !Temperature->isHidden();
    for (LabeledEdit* edit : {ProductName, ProductID, VendorName, VendorID})
        edit->setVisible(labelView);
    Chart->setVisible(!labelView);
}

void TFormMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Temperature->setGeometry(0, height() - Temperature->height(), width(), Temperature->height());
    if (chartFillsClient_)
        Chart->setGeometry(rect());
}
