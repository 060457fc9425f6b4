#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <functional>

class QMenu;
class QWidget;

// The notification-area icon of the application: its hint, its menu, its double-click, and hiding
// and showing the whole application (window and task-bar entry). Minimising the window hides the
// application.
class TrayIcon : public QObject {
public:
    explicit TrayIcon(QWidget* window);

    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    void SetPopupMenu(QMenu* menu);

    void ShowApplication();
    void HideApplication();
    bool ApplicationShown() const { return shown_; }

    std::function<void()> OnDblClick;

    QSystemTrayIcon& Icon() { return icon_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QSystemTrayIcon icon_;
    QString hint_;
    bool shown_ = true;
};
