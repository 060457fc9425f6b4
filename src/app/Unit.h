#pragma once

#include "hid/HidBackend.h"
#include "os/InstanceMark.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

class Chart;
class FastLineSeries;
class GradientLabel;
class HidDevice;
class HidDeviceController;
class LabeledEdit;
class QAction;
class QMenu;
class Timer;
class TrayIcon;

// What the window takes from the system. The program passes the real system; tests their own.
struct Environment {
    std::unique_ptr<HidBackend> Hid;
    QString InstanceMarkDirectory;
    QString (*CurrentDirectory)();
};
Environment SystemEnvironment();

// The program's one window: all of its state lives in these fields, all of its behaviour in the
// handlers below. The handlers are defined in the folder of the part of the program they serve.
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

    // The window's own fields.
    QString LastStamp;
    InstanceMark InstanceAtom;
    HidDevice* Device = nullptr;  // the watched device, owned by the controller
    QString WorkDir;
    int32_t FeatureLength = 0;
    uint32_t Counter = 0;
    uint32_t CounterTicks = 0;
    int32_t GetTempMs = 0;
    int32_t AutoHide = 0;
    int32_t SeriesCount = 0;

    // Handlers.
    void Tray_PopupMenu(QObject* Sender);
    void FormCreate(QObject* Sender);
    void Timer_Start(QObject* Sender);
    void FormClose(QObject* Sender);
    void HidDeviceControllerArrival(HidDevice* HidDev);
    void TimerGetTempTimer(QObject* Sender);
    void HidDeviceControllerRemoval(HidDevice* HidDev);
    void TrayIconDblClick(QObject* Sender);
    void TemperatureChartClick(QObject* Sender);

    // Steps of the reading cycle.
    void AddChartPoint(float Value);
    void WriteReadingFiles(const QString& ReadingText);
    QString MakeTimeStamp() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void CreateComponents(std::unique_ptr<HidBackend> hid);
    void ApplySettings();

    bool chartFillsClient_ = false;
    QString instanceMarkDirectory_;
    QString (*currentDirectory_)();
};
