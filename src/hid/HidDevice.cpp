#include "hid/HidDevice.h"

void HidDevice::OpenFile() {
    std::lock_guard lock(mutex_);
    closeAfterRead_ = false;
    if (!reading_)
        Open();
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
    }
    const bool read = ReadFeature(buffer, length);
    std::lock_guard lock(mutex_);
    reading_ = false;
    if (closeAfterRead_)
        Close();
    closeAfterRead_ = false;
    return read;
}
