#include "app/Unit.h"

#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "widgets/Application.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

#include <QAction>

void TFormMain::FormCreate(QObject*) {
    const std::string workDir = currentDirectory_();
    // The folder keeps out a Korvelin of another user, or one with its mark elsewhere, working in
    // it; a folder that cannot carry the lock (one this user may enter but not read) does not keep
    // the window from starting.
    if (InstanceAtom.Add(instanceMarkDirectories_, InstanceMarkName) == InstanceMark::Outcome::AlreadyRunning ||
        WorkDirLock.Take(workDir) == FolderLock::Outcome::AlreadyRunning) {
        InstanceAtom.Delete();  // a start refused for its folder leaves no mark of its own
        // The box runs a nested event loop that may deliver the first device notice, a click on the
        // icon or a choice from its menu: a refused instance must not attach to anything, show its
        // window or close it, so its cycle ends and it stops listening before it asks.
        Cycle.StopCycle();
        TrayIcon->OnDblClick = nullptr;
        for (QAction* item : {TrayPopupMenuRestore, TrayPopupMenuAbout, TrayPopupMenuExit})
            item->disconnect(this);
        Application::ShowMessage(QStringLiteral("Программа уже запущена!"));
        Application::Terminate();
        return;
    }
    Cycle.WorkDir = workDir;
    ApplySettings();
    Cycle.FeatureLength = 9;
    Cycle.CounterTicks = 0;
    Cycle.LastStamp.clear();
    Series1->Clear();
    RestoreHistory();
    Chart->setToolTip(
        QStringLiteral("Переключение вида - двойной клик мыши.\n"
                       "Используйте правую и левую кнопки мыши для изменения масштаба графика.\n"
                       "Ось Y - температура, ось X - время в секундах с момента запуска программы."));
    Temperature->setToolTip(QStringLiteral("Переключение вида - двойной клик мыши"));
}

void TFormMain::FormClose(QObject*) {
    InstanceAtom.Delete();
    WorkDirLock.Release();
    Cycle.StopCycle();
}
