#include "hid/UsbPort.h"

#include <QRegularExpression>
#include <QStringList>

bool IsUsbPort(const QString& text) {
    static const QRegularExpression port(QStringLiteral("\\A[1-9][0-9]*-[1-9][0-9]*(\\.[1-9][0-9]*)*\\z"));
    return port.match(text).hasMatch();
}

QString UsbPortOf(const QString& hidDevicePath) {
    // Only the HID device's own parent counts: a Bluetooth adapter on a USB port also has a port
    // above it, and its devices are not in that port.
    const QStringList parts = hidDevicePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return {};
    const QString& interface = parts[parts.size() - 2];
    const QString& device = parts[parts.size() - 3];
    if (!IsUsbPort(device) || !interface.startsWith(device + QLatin1Char(':')))
        return {};
    static const QRegularExpression configurationAndInterface(QStringLiteral("\\A[0-9]+\\.[0-9]+\\z"));
    return configurationAndInterface.match(interface.mid(device.size() + 1)).hasMatch() ? device : QString();
}
