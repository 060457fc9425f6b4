#include "platform/TrayIcon.h"

#include "platform/os/Clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QStyleHints>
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

TrayIcon::TrayIcon(QWidget* window) : QObject(window), window_(window) {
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

void TrayIcon::ShowApplication() {
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
}

void TrayIcon::HideApplication() { window_->hide(); }

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) {
        if (OnDblClick)
            OnDblClick();
        return;
    }
    // Qt reports double-clicks of the left button only; one of the middle button arrives as two
    // middle clicks in quick succession.
    if (reason != QSystemTrayIcon::MiddleClick)
        return;
    const int64_t now = Clock::Current().SteadyMs();
    const bool second = lastMiddleClickMs_ >= 0 &&
                        now - lastMiddleClickMs_ <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    lastMiddleClickMs_ = second ? -1 : now;
    if (second && OnDblClick)
        OnDblClick();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // Hiding inside the minimise event itself is undone by Qt, so it waits for the next turn.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized())
        QTimer::singleShot(0, this, [this] {
            if (window_->isMinimized())
                HideApplication();
        });
    return QObject::eventFilter(watched, event);
}
