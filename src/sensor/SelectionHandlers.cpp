#include "app/Unit.h"

#include "chart/Chart.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

void TFormMain::ShowFilters() {
    ProductName->setText(Filters.ProductName);
    VendorName->setText(Filters.VendorName);
    ProductID->setText(Filters.ProductID);
    VendorID->setText(Filters.VendorID);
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
