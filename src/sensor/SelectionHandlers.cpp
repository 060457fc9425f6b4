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
bool Passes(const LabeledEdit* filter, const QString& value) {
    return filter->text() == QLatin1String("*") || filter->text() == value;
}

}  // namespace

void TFormMain::HidDeviceControllerArrival(HidDevice* HidDev) {
    const QString product = HidDev->GetProductName();
    const QString vendor = HidDev->GetVendorName();
    const QString productId = QString::number(HidDev->ProductID());
    const QString vendorId = QString::number(HidDev->VendorID());
    if (!Passes(ProductName, product) || !Passes(VendorName, vendor) || !Passes(ProductID, productId) ||
        !Passes(VendorID, vendorId))
        return;

    ++watchChanges_;
    CounterTicks = 0;
    Device = HidDev;
    LastStamp.clear();
    FeatureLength = HidDev->FeatureReportByteLength();
    TimerGetTemp->SetEnabled(true);
    Device->OpenFile();
    ProductName->setText(product);
    VendorName->setText(vendor);
    ProductID->setText(productId);
    VendorID->setText(vendorId);
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(true);
    Temperature->SetFontSize(20);
    Temperature->SetCaption(QStringLiteral("Соединение..."));
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
    if (Mqtt)
        Mqtt->Attached({product, vendor, HidDev->VendorID(), HidDev->ProductID()});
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
