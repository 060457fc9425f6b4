#include "platform/TrayIcon.h"

#include <QEvent>
#include <QMenu>
#include <QTimer>
#include <QWidget>

TrayIcon::TrayIcon(QWidget* window) : QObject(window), window_(window) {
    SetHint(QStringLiteral("Korvelin"));
    connect(&icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick && OnDblClick)
            OnDblClick();
    });
    window_->installEventFilter(this);
    icon_.show();
}

void TrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    icon_.setToolTip(hint);
}

void TrayIcon::SetPopupMenu(QMenu* menu) { icon_.setContextMenu(menu); }

void TrayIcon::ShowApplication() {
    shown_ = true;
    if (window_->isMinimized())
        window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
}

void TrayIcon::HideApplication() {
    shown_ = false;
    window_->hide();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // Hiding inside the minimise event itself is undone by Qt, so it waits for the next turn.
    if (watched == window_ && event->type() == QEvent::WindowStateChange && window_->isMinimized())
        QTimer::singleShot(0, this, [this] { HideApplication(); });
    return QObject::eventFilter(watched, event);
}
