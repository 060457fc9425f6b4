#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>

// One HID device as the controller reports it. The controller owns every device object; the
// program only keeps references to them between events. A read may run on another thread than
// the one that opens and closes the device: a close asked while a read runs is carried out by the
// reading thread once the read has returned, so a handle is never closed under a running read.
class HidDevice : public std::enable_shared_from_this<HidDevice> {
public:
    virtual ~HidDevice() = default;

    virtual QString GetProductName() const = 0;  // empty when the device has none
    virtual QString GetVendorName() const = 0;   // the manufacturer string; empty when none
    virtual uint16_t VendorID() const = 0;
    virtual uint16_t ProductID() const = 0;
    // The longest feature report in bytes, report ID byte included; 0 when it cannot be told.
    virtual uint16_t FeatureReportByteLength() const = 0;
    // Identity: the same text for the whole time the device is present, a different text for every
    // other device present at the same time and for the same device after a replug.
    virtual QString PhysicalDeviceObjectName() const = 0;
    // The USB port it is plugged into, as the kernel names it ("1-1.2"); empty for a device that is
    // not on one.
    virtual QString Port() const { return {}; }

    // Opening may fail; reads on an unopened device then fail too.
    void OpenFile();
    // Closes the handle when one is open; does nothing otherwise.
    void CloseFile();
    // Reads the feature report whose ID is in buffer[0] into buffer[0..length). Never writes past
    // length. Fails (returns false) when the device is not open or does not answer.
    bool GetFeature(uint8_t* buffer, int length);
    // Why the last open or read failed, in the system's words; empty when it succeeded. Each open
    // and each read clears it, so a read still running has none.
    QString Failure() const;

protected:
    // Each tells why it failed; empty when it did not.
    virtual QString Open() = 0;
    virtual void Close() = 0;  // also when nothing is open
    virtual QString ReadFeature(uint8_t* buffer, int length) = 0;

private:
    mutable std::mutex mutex_;
    QString failure_;
    bool reading_ = false;
    bool closeAfterRead_ = false;
};
