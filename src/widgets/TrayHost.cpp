#include "widgets/TrayHost.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QSystemTrayIcon>

namespace {
const TrayHost desktopHost;
const TrayHost* installed = &desktopHost;
}  // namespace

bool TrayHost::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

// Qt puts its icons on the D-Bus tray when a StatusNotifierWatcher is on the session bus as the first
// icon is made, and keeps that choice for the process: the same question asked then gets its answer.
bool TrayHost::StatusNotifier() const {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

const TrayHost& TrayHost::Current() { return *installed; }

void TrayHost::Install(const TrayHost* host) { installed = host ? host : &desktopHost; }
