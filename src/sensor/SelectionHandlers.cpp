#include "app/Unit.h"

#include "chart/Chart.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

void TFormMain::ShowFilters() {
    ProductName->setText(Cycle.Filters.ProductName);
    VendorName->setText(Cycle.Filters.VendorName);
    ProductID->setText(Cycle.Filters.ProductID);
    VendorID->setText(Cycle.Filters.VendorID);
}

void TFormMain::ShowAttached() {
    ShowFilters();
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(true);
    Temperature->SetFontSize(20);
    Temperature->SetCaption(QStringLiteral("Соединение..."));
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
}

void TFormMain::ShowRemoved() {
    ShowNoReading(QStringLiteral("нет USB-датчика"));
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(false);
}
