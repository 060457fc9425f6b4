#include "app/Unit.h"

#include "chart/Chart.h"
#include "hid/HidDevice.h"
#include "mqtt/MqttPublisher.h"
#include "os/Timer.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TrayIcon.h"

namespace {

// "*" accepts anything; any other filter must equal the value exactly, case and blanks included.
bool Passes(const QString& filter, const QString& value) { return filter == QLatin1String("*") || filter == value; }

}  // namespace

void TFormMain::HidDeviceControllerArrival(HidDevice* HidDev) {
    const QString product = HidDev->GetProductName();
    const QString vendor = HidDev->GetVendorName();
    const QString productId = QString::number(HidDev->ProductID());
    const QString vendorId = QString::number(HidDev->VendorID());
    if (!Passes(Filters.ProductName, product) || !Passes(Filters.VendorName, vendor) ||
        !Passes(Filters.ProductID, productId) || !Passes(Filters.VendorID, vendorId))
        return;

    ++watchChanges_;
    CounterTicks = 0;
    Device = HidDev;
    LastStamp.clear();
    FeatureLength = HidDev->FeatureReportByteLength();
    TimerGetTemp->SetEnabled(true);
    Device->OpenFile();
    Filters = {product, vendor, productId, vendorId};
    ShowFilters();
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(true);
    Temperature->SetFontSize(20);
    Temperature->SetCaption(QStringLiteral("Соединение..."));
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
    if (Mqtt)
        Mqtt->Attached({product, vendor, HidDev->VendorID(), HidDev->ProductID()});
}

void TFormMain::ShowFilters() {
    ProductName->setText(Filters.ProductName);
    VendorName->setText(Filters.VendorName);
    ProductID->setText(Filters.ProductID);
    VendorID->setText(Filters.VendorID);
}

void TFormMain::HidDeviceControllerRemoval(HidDevice* HidDev) {
    if (!Device || HidDev->PhysicalDeviceObjectName() != Device->PhysicalDeviceObjectName())
        return;
    ++watchChanges_;
    TimerGetTemp->SetEnabled(false);
    Device->CloseFile();
    CounterTicks = 0;
    LastStamp.clear();
    Temperature->SetFontSize(20);
    Temperature->SetCaption(QStringLiteral("нет USB-датчика"));
    TrayIcon->SetHint(QStringLiteral("Korvelin"));
    ShowNoReadingInTray();
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(false);
    Device = nullptr;
    if (Mqtt)
        Mqtt->NoReading();
}
