#include "cycle/ReadingCycle.h"

#include "hid/HidDevice.h"
#include "os/Timer.h"

namespace {

// "*" accepts anything; any other filter must equal the value exactly, case and blanks included.
bool Passes(const QString& filter, const QString& value) { return filter == QLatin1String("*") || filter == value; }

// A device on no USB port passes only "*".
bool PassesPort(const QString& filter, const QString& port) {
    return filter == QLatin1String("*") || (!port.isEmpty() && filter == port);
}

}  // namespace

bool ReadingCycle::Accepts(const HidDevice& HidDev) const {
    return Passes(Filters.ProductName, HidDev.GetProductName()) && Passes(Filters.VendorName, HidDev.GetVendorName()) &&
           Passes(Filters.ProductID, QString::number(HidDev.ProductID())) &&
           Passes(Filters.VendorID, QString::number(HidDev.VendorID())) && PassesPort(Filters.Port, HidDev.Port());
}

void ReadingCycle::HidDeviceControllerArrival(HidDevice* HidDev) {
    if (stopped_ || !SelectsDevices || !Accepts(*HidDev))
        return;
    const QString product = HidDev->GetProductName();
    const QString vendor = HidDev->GetVendorName();
    const QString productId = QString::number(HidDev->ProductID());
    const QString vendorId = QString::number(HidDev->VendorID());

    ++watchChanges_;
    readingAt_.reset();
    CounterTicks = 0;
    Device = HidDev;
    LastStamp.clear();
    FeatureLength = HidDev->FeatureReportByteLength();
    TimerGetTemp->SetEnabled(true);
    Device->OpenFile();
    Filters = {product, vendor, productId, vendorId, Filters.Port};
    face_.ShowAttached();
    const WatchedSensor sensor{product, vendor, HidDev->VendorID(), HidDev->ProductID()};
    Tell([&sensor](CycleObserver& output) { output.Attached(sensor); });
}

void ReadingCycle::HidDeviceControllerRemoval(HidDevice* HidDev) {
    if (!Device || HidDev->PhysicalDeviceObjectName() != Device->PhysicalDeviceObjectName())
        return;
    ++watchChanges_;
    readingAt_.reset();
    TimerGetTemp->SetEnabled(false);
    Device->CloseFile();
    CounterTicks = 0;
    LastStamp.clear();
    face_.ShowRemoved();
    Device = nullptr;
    Tell([](CycleObserver& output) { output.Removed(); });
}
