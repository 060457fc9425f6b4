/*
 * Checks how a HID device's USB port is found from its sysfs path, and which strings count as a
 * port name at all. A path that gives no port yields an empty string, which the second test in
 * turn requires not to be a port.
 */
#include "hid/UsbPort.h"

#include <gtest/gtest.h>

namespace {

TEST(UsbPort, IsTheUsbDeviceThatOwnsTheHidDevicesInterface) {
    // The directory right above the HID device must be a USB interface, and the one above that the
    // device it belongs to: 1-1.2:1.0 inside 1-1.2 gives "1-1.2". So 1-2:1.0 inside 1-1 gives
    // nothing, nor does 1-0:1.0, the root hub's own interface.
    const struct {
        const char* Path;
        const char* Port;
    } cases[] = {
        {"/sys/devices/pci0000:00/0000:00:14.0/usb3/3-2/3-2:1.0/0003:16C0:05DF.0001", "3-2"},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.2/1-1.2:1.0/0003:16C0:05DF.000A", "1-1.2"},
        {"/sys/devices/platform/soc/usb1/1-1/1-1.4/1-1.4.3/1-1.4.3:1.1/0003:046D:C52B.0012", "1-1.4.3"},
        {"/sys/devices/platform/dummy_hcd.1/usb4/4-1/4-1:1.0/0003:16C0:05DF.0004", "4-1"},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb12/12-10/12-10:2.3/0003:16C0:05DF.0001", "12-10"},
        // Not on a USB port of its own.
        {"/sys/devices/virtual/misc/uhid/0003:16C0:05DF.0003", ""},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/bluetooth/hci0/hci0:256/0005:046D:B33C.0007", ""},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-0:1.0/0003:16C0:05DF.0001", ""},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-2:1.0/0003:16C0:05DF.0001", ""},
        {"/sys/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1:1/0003:16C0:05DF.0001", ""},
        {"/sys/devices/pci0000:00/i2c-1/i2c-ELAN0001:00/0018:04F3:3086.0002", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(UsbPortOf(QString::fromLatin1(c.Path)), QString::fromLatin1(c.Port));
    }
}

TEST(UsbPort, OnlyTheKernelsOwnSpellingIsAPort) {
    for (const char* port : {"1-1", "3-2", "1-1.2", "1-1.2.3.4.5", "12-10.15"})
        EXPECT_TRUE(IsUsbPort(QString::fromLatin1(port))) << port;
    // Numbers start at 1 and have no leading zero, so each port has a single spelling. The quotes
    // in the message make a stray space or newline visible.
    for (const char* text : {"", "*", "1", "usb1", "1-", "-1", "1-1.", "1-1..2", "1-1:1.0", "01-1", "1-01", "1-0",
                             "1-1.0", " 1-1", "1-1 ", "1_1", "1-1.2/1-1.3", "1-1\n"})
        EXPECT_FALSE(IsUsbPort(QString::fromLatin1(text))) << '"' << text << '"';
}

}  // namespace
