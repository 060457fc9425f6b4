#pragma once

#include "hid/HidBackend.h"
#include "os/InstanceMark.h"
#include "sensor/TemperatureAlarm.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Chart;
class FastLineSeries;
class FeatureReader;
class GradientLabel;
class HidDevice;
class HidDeviceController;
class LabeledEdit;
class MqttPublisher;
class QAction;
class QMenu;
class Timer;
class TrayIcon;
struct Reading;

// What the window takes from the system. The program passes the real system; tests their own.
struct Environment {
    std::unique_ptr<HidBackend> Hid;
    QStringList InstanceMarkDirectories;
    std::string (*CurrentDirectory)();
};
Environment SystemEnvironment();

// The program's one window: all of its state lives in these fields, all of its behaviour in the
// handlers below, each defined in the folder of the part of the program it serves.
class TFormMain : public QWidget {
public:
    explicit TFormMain(Environment environment);
    ~TFormMain() override;

    // Components, owned by the window.
    ::TrayIcon* TrayIcon;
    Timer* TimerAutoHide;
    QMenu* TrayPopupMenu;
    QAction* TrayPopupMenuRestore;
    QAction* TrayPopupMenuExit;
    ::HidDeviceController* HidDeviceController;
    LabeledEdit* ProductName;
    LabeledEdit* VendorName;
    LabeledEdit* ProductID;
    LabeledEdit* VendorID;
    Timer* TimerGetTemp;
    GradientLabel* Temperature;
    QAction* TrayPopupMenuAbout;
    ::Chart* Chart;
    FastLineSeries* Series1;
    std::unique_ptr<MqttPublisher> Mqtt;  // only with [MQTT] Host set in KORVELIN.ini
    FeatureReader* Reader;                // reads the watched device's report off the GUI thread

    // The window's own fields.
    QString LastStamp;
    InstanceMark InstanceAtom;
    HidDevice* Device = nullptr;  // the watched device, owned by the controller
    std::string WorkDir;          // the bytes the system gave; empty when it could not tell
    int32_t FeatureLength = 0;
    uint32_t Counter = 0;
    uint32_t CounterTicks = 0;
    int32_t GetTempMs = 0;
    int32_t AutoHide = 0;
    int32_t SeriesCount = 0;
    // Which device is watched: "*" or the exact value, from KORVELIN.ini and then from the device
    // last attached. The four edits show them.
    struct DeviceFilters {
        QString ProductName, VendorName, ProductID, VendorID;
    } Filters;
    bool TrayTemperature = false;           // the reading's whole degrees as the tray icon
    std::optional<TemperatureAlarm> Alarm;  // set when a limit is

    // Handlers, by the folder that defines them.
    // app/FormHandlers.cpp: the window's start and end.
    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender);
    // sensor/SelectionHandlers.cpp: which device is watched.
    void HidDeviceControllerArrival(HidDevice* HidDev);
    void HidDeviceControllerRemoval(HidDevice* HidDev);
    void ShowFilters();
    // sensor/ReadingCycleHandlers.cpp: a reading, and everything it updates.
    void TimerGetTempTimer(QObject* Sender);
    // app/ViewHandlers.cpp: the label and chart views.
    void TemperatureChartClick(QObject* Sender);

    // The feature read runs on Reader's thread; the steps after it run here once it has returned,
    // with its result.
    void ShowReport(const std::vector<uint8_t>& Buffer);
    void AddChartPoint(float Value);
    // records/ReadingFilesHandlers.cpp: the current-reading and history files.
    void WriteReadingFiles(const QString& ReadingText);
    QString MakeTimeStamp() const;
    // tray/TrayHandlers.cpp: the tray icon, its menu and hiding into it.
    void Tray_PopupMenu(QObject* Sender);
    void TrayIconDblClick(QObject* Sender);
    void Timer_Start(QObject* Sender);
    // tray/TrayReadingHandlers.cpp: the reading in the tray icon and the temperature alarms' notices.
    void ShowReadingInTray(const ::Reading& Reading, AlarmNotice Notice);
    void ShowNoReadingInTray();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents(std::unique_ptr<HidBackend> hid);  // app/Unit.cpp
    void ApplySettings();                                    // settings/SettingsHandlers.cpp

    bool chartFillsClient_ = false;
    // Counts attaches, removals of the watched device and the close: a read's result is shown only
    // when none came between the tick that asked it and its return.
    unsigned watchChanges_ = 0;
    bool leftoversRemoved_ = false;  // the temporary files a killed run left beside KORVELIN.dat
    QStringList instanceMarkDirectories_;
    std::string (*currentDirectory_)();
};
