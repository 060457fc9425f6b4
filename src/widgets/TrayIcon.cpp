#include "widgets/TrayIcon.h"

#include "widgets/DesktopNotification.h"
#include "widgets/NumberIcon.h"
#include "widgets/TrayHost.h"

#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QTimer>
#include <QWidget>

namespace {

QIcon ProgramIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/korvelin-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/icons/korvelin-32.png"), QSize(32, 32));
    return icon;
}

}  // namespace

TrayIcon::TrayIcon(QWidget* window)
    : QObject(window), window_(window), statusNotifier_(TrayHost::Current().StatusNotifier()) {
    // The pictures are compiled into a static library, where nothing else would keep them linked in.
    Q_INIT_RESOURCE(icons);
    const QIcon icon = ProgramIcon();
    icon_.setIcon(icon);
    window_->setWindowIcon(icon);
    SetHint(QStringLiteral("Korvelin"));
    connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::Activated);
    window_->installEventFilter(this);
    // Without a notification area the program goes on; Qt puts the icon in when one appears.
    icon_.show();
}

void TrayIcon::ShowNumber(const QString& number, bool alarm) {
    if (number == number_ && alarm == alarm_)
        return;
    number_ = number;
    alarm_ = alarm;
    icon_.setIcon(number.isEmpty() ? ProgramIcon() : NumberIcon(number, alarm));
}

void TrayIcon::Notify(const QString& body) {
    const QString summary = QStringLiteral("Korvelin");
    const QIcon icon = ProgramIcon();
    if (SendDesktopNotification(summary, body, icon.pixmap(32).toImage()))
        return;
    if (TrayHost::Current().Available())
        icon_.showMessage(summary, body, icon);
}

void TrayIcon::ShowApplication() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
}

// With no notification area to come back from, a hidden window would be out of the user's reach.
void TrayIcon::HideApplication() {
    if (TrayHost::Current().Available())
        window_->hide();
}

// An X11 tray reports the first click of a double-click on its own, and double-clicks of the left
// button only; a D-Bus host reports its activation as Trigger and never a double-click.
void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    const auto restoring = statusNotifier_ ? QSystemTrayIcon::Trigger : QSystemTrayIcon::DoubleClick;
    if (reason == restoring && OnDblClick)
        OnDblClick();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // A hide inside the minimise event would be undone by showMinimized(), which shows the window
    // right after the event: the hide waits for the next turn of the event loop.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (window_->isMinimized())
                HideApplication();
        });
    return QObject::eventFilter(watched, event);
}
