#pragma once

#include <QString>

// Whether the text is a USB port as the kernel names the device plugged into it: the bus, a dash
// and the port on each hub from the root down, "3-2" or "1-1.2".
bool IsUsbPort(const QString& text);

// The USB port of the HID device at this sysfs path (its canonical one, as
// /sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/0003:16C0:05DF.000A), or empty
// when the device is not a USB device's own interface: made by uhid, on Bluetooth, or behind some
// other device that is itself plugged in by USB.
QString UsbPortOf(const QString& hidDevicePath);
