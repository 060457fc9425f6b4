#include "app/Unit.h"

#include "cycle/SensorReport.h"
#include "widgets/TrayIcon.h"

#include <cmath>

namespace {

// Whole degrees, cut toward zero as the reading itself is; a reading just below zero keeps its minus.
QString WholeDegrees(const Reading& reading) {
    const int whole = static_cast<int>(std::trunc(reading.Value));
    if (whole == 0 && reading.Negative)
        return QStringLiteral("-0");
    return QString::number(whole);
}

}  // namespace

void TFormMain::ShowReadingInTray(const ::Reading& Reading, AlarmNotice Notice) {
    if (Notice != AlarmNotice::None)
        TrayIcon->Notify(AlarmMessage(Notice, Reading.ReadingText, Cycle.Alarm->Limits()));
    const bool alarm = Cycle.Alarm && Cycle.Alarm->OutOfRange();
    if (TrayTemperature)
        TrayIcon->ShowNumber(WholeDegrees(Reading), alarm);
}

void TFormMain::ShowAlarm(AlarmNotice Notice) { TrayIcon->Notify(AlarmMessage(Notice, {}, Cycle.Alarm->Limits())); }

void TFormMain::ShowNoReadingInTray() {
    if (TrayTemperature)
        TrayIcon->ShowNumber({}, false);
}
