#include "widgets/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QSystemTrayIcon>

namespace {
const TrayHost desktopHost;
const TrayHost* installed = &desktopHost;
}  // namespace

bool TrayHost::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Qt puts its icons on the D-Bus tray when the StatusNotifierWatcher on the session bus says a host
// has registered with it as the first icon is made, and keeps that choice for the process: the same
// question asked then gets its answer. A watcher with no host (a panel not yet started) leaves the
// icon in the X11 tray.
bool TrayHost::StatusNotifier() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> registered = bus.call(get);
    return registered.isValid() && registered.value().variant().toBool();
}

const TrayHost& TrayHost::Current() { return *installed; }

void TrayHost::Install(const TrayHost* host) { installed = host ? host : &desktopHost; }
