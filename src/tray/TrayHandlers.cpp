#include "app/Unit.h"

#include "os/Timer.h"
#include "widgets/Application.h"
#include "widgets/TrayIcon.h"

#include <QAction>

namespace {
// The period of the auto-hide timer: the signed product taken as the timer's unsigned count, so -1
// gives a period of about 49.7 days instead of a negative one.
uint32_t AutoHidePeriod(int32_t seconds) { return static_cast<uint32_t>(seconds * 1000); }
}  // namespace

void TFormMain::Tray_PopupMenu(QObject* Sender) {
    if (Sender == TrayPopupMenuRestore) {
        TrayIcon->ShowApplication();
        TimerAutoHide->SetEnabled(false);
        if (AutoHide > 0) {
            TimerAutoHide->SetInterval(AutoHidePeriod(AutoHide));
            TimerAutoHide->SetEnabled(true);
        }
    }
    if (Sender == TrayPopupMenuExit)
        close();
    if (Sender == TrayPopupMenuAbout)
        Application::ShowMessage(QStringLiteral("Автор: Ilya Varensky\nMail: korvelin@varensky.name\nВерсия : 0002"));
}

void TFormMain::TrayIconDblClick(QObject*) {
    if (AutoHide > 0) {
        TimerAutoHide->SetEnabled(false);
        TimerAutoHide->SetInterval(AutoHidePeriod(AutoHide));
        TimerAutoHide->SetEnabled(true);
    }
    TrayIcon->ShowApplication();
}

void TFormMain::Timer_Start(QObject*) {
    if (AutoHide > 0)
        TimerAutoHide->SetEnabled(true);
    TimerAutoHide->SetInterval(AutoHidePeriod(AutoHide));
    TrayIcon->HideApplication();
}
