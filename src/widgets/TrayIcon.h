#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;
class QWidget;

// The notification-area icon of the application: its picture, its hint, its menu, its double-click,
// and hiding and showing the whole application. Hiding takes away the window together with its
// task-bar entry; minimising the window by any means hides the application. A single click does
// nothing in an X11 tray; a D-Bus host has no double-click, and its activation of the icon (a single
// click there) stands for it. Without a notification area nothing hides: a minimised window stays
// minimised with its task-bar entry, as any other.
class TrayIcon : public QObject {
public:
    explicit TrayIcon(QWidget* window);

    QString Hint() const { return icon_.toolTip(); }
    void SetHint(const QString& hint) { icon_.setToolTip(hint); }
    void SetPopupMenu(QMenu* menu) { icon_.setContextMenu(menu); }

    // The number drawn as the icon's picture, red while alarm holds; an empty number gives the
    // program's picture back. The picture is made anew only when what it shows changes.
    void ShowNumber(const QString& number, bool alarm);
    // A notification on the desktop's notification service, else a balloon from the icon, else
    // (no notification area either) nothing: never a box that waits for the user.
    void Notify(const QString& body);

    // Shows the window again at the place and size and in the view it was hidden with, not minimised.
    void ShowApplication();
    void HideApplication();

    std::function<void()> OnDblClick;

    // The icon as Qt reports on it; tests play its activations through it.
    QSystemTrayIcon& Icon() { return icon_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);

    QWidget* window_;
    QSystemTrayIcon icon_;
    bool statusNotifier_;
    QString number_;
    bool alarm_ = false;
};
