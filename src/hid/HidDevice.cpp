#include "hid/HidDevice.h"

void HidDevice::OpenFile() {
    std::lock_guard lock(mutex_);
    closeAfterRead_ = false;
    if (!reading_)
        failure_ = Open();
}

void HidDevice::CloseFile() {
    std::lock_guard lock(mutex_);
    if (reading_)
        closeAfterRead_ = true;
    else
        Close();
}

bool HidDevice::GetFeature(uint8_t* buffer, int length) {
    {
        std::lock_guard lock(mutex_);
        reading_ = true;
        failure_.clear();
    }
    QString failure = ReadFeature(buffer, length);
    const bool read = failure.isEmpty();
    std::lock_guard lock(mutex_);
    failure_ = std::move(failure);
    reading_ = false;
    if (closeAfterRead_)
        Close();
    closeAfterRead_ = false;
    return read;
}

QString HidDevice::Failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}
