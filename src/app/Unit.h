#pragma once

#include "cycle/ReadingCycle.h"
#include "cycle/RecentHistory.h"
#include "hid/HidBackend.h"
#include "os/FolderLock.h"
#include "os/InstanceMark.h"
#include "os/LocalInstants.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Chart;
class FastLineSeries;
class GradientLabel;
class LabeledEdit;
class QAction;
class QMenu;
class Timer;
class TrayIcon;
struct Reading;

// What a screen reader says of the window in each view.
inline const QString LabelViewDescription =
    QStringLiteral("Вид: температура. Переключение вида - пробел, Enter или двойной клик мыши");
inline const QString ChartViewDescription =
    QStringLiteral("Вид: график. Переключение вида - пробел, Enter или двойной клик мыши");

// What the window takes from the system. The program passes the real system; tests their own.
struct Environment {
    std::unique_ptr<HidBackend> Hid;
    QStringList InstanceMarkDirectories;
    std::string (*CurrentDirectory)();
};
Environment SystemEnvironment();

// The program's one window: the face of the reading cycle it holds. The window's own state lives in
// these fields, its behaviour in the handlers below, each defined in the folder of the part of the
// program it serves.
class TFormMain : public QWidget, public CycleFace {
public:
    explicit TFormMain(Environment environment);
    ~TFormMain() override;

    // The reading cycle, cycle/ReadingCycle.h: its components, fields and handlers keep the names
    // the window has always had, on Cycle: Cycle.HidDeviceController, Cycle.TimerGetTemp,
    // Cycle.Device, Cycle.LastStamp, Cycle.Counter, Cycle.HidDeviceControllerArrival,
    // Cycle.TimerGetTempTimer, ...
    ReadingCycle Cycle;

    // Components, owned by the window.
    ::TrayIcon* TrayIcon;
    Timer* TimerAutoHide;
    QMenu* TrayPopupMenu;
    QAction* TrayPopupMenuRestore;
    QAction* TrayPopupMenuExit;
    LabeledEdit* ProductName;
    LabeledEdit* VendorName;
    LabeledEdit* ProductID;
    LabeledEdit* VendorID;
    GradientLabel* Temperature;  // the big label: the reading, or what is going on instead
    QAction* TrayPopupMenuAbout;
    ::Chart* Chart;
    FastLineSeries* Series1;

    // The window's own fields.
    InstanceMark InstanceAtom;  // a lock that ends with the process, not an atom
    FolderLock WorkDirLock;     // on WorkDir, from FormCreate to FormClose as InstanceAtom
    int32_t AutoHide = 0;
    int32_t SeriesCount = 0;
    bool TrayTemperature = false;  // the reading's whole degrees as the tray icon
    bool History = false;          // the chart starts with the history file's last readings
    // Those readings, until the first of this run places them before it; the history file's stamps
    // and this run's local times go through HistoryInstants in that order.
    std::vector<PastReading> EarlierReadings;
    LocalInstants HistoryInstants;

    // Handlers, by the folder that defines them.
    // app/FormHandlers.cpp: the window's start and end.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    // sensor/SelectionHandlers.cpp: the watched device as the window shows it; the four edits show
    // the filters.
    void ShowFilters();
    void ShowAttached() override;
    void ShowRemoved() override;
    // sensor/ReadingCycleHandlers.cpp: a reading, and everything it shows.
    void ShowSensorAbsent() override;
    void ShowNoReading(const QString& Caption);
    void ShowReading(const ::Reading& Reading, AlarmNotice Notice) override;
    void ShowReadingGone(const QString& Reason) override;
    // app/ViewHandlers.cpp: the label and chart views.
    void TemperatureChartClick(QObject* Sender);  // switches the view: a double-click anywhere, Space, Return
    void AddChartPoint(float Value);
    void RestoreHistory();  // with History, the history file's last SeriesCount readings at negative X
    // tray/TrayHandlers.cpp: the tray icon, its menu and hiding into it.
    void Tray_PopupMenu(QObject* Sender);    // carries out the menu item chosen: restore, about or exit
    void TrayIconDblClick(QObject* Sender);  // brings the window back; a single click does on the D-Bus tray
    void Timer_Start(QObject* Sender);       // the auto-hide tick: hides the window into the tray
    // tray/TrayReadingHandlers.cpp: the reading in the tray icon and the temperature alarms' notices.
    void ShowReadingInTray(const ::Reading& Reading, AlarmNotice Notice);
    void ShowAlarm(AlarmNotice Notice) override;
    void ShowNoReadingInTray();

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void ShowError(const QString& Message) override;

private:
    void CreateComponents();      // app/Unit.cpp
    void FollowTheme();           // app/Unit.cpp
    void ApplySettings();         // app/SettingsHandlers.cpp
    void PlaceEarlierReadings();  // app/ViewHandlers.cpp

    bool chartFillsClient_ = false;
    QStringList instanceMarkDirectories_;
    std::string (*currentDirectory_)();
};
