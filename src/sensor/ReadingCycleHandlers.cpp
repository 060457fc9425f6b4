#include "app/Unit.h"

#include "chart/Chart.h"
#include "cycle/SensorReport.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

// A state without a reading: its caption in the label, and no reading anywhere else.
void TFormMain::ShowNoReading(const QString& Caption) {
    Temperature->SetFontSize(20);
    Temperature->SetCaption(Caption);
    TrayIcon->SetHint(QStringLiteral("Korvelin"));
    ShowNoReadingInTray();
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
}

void TFormMain::ShowSensorAbsent() { ShowNoReading(QStringLiteral("нет сенсора")); }

// The window keeps its last caption, as it always has; monitoring and MQTT tell the reading gone.
void TFormMain::ShowReadingGone(const QString&) {}

void TFormMain::ShowReading(const ::Reading& Reading, AlarmNotice Notice) {
    AddChartPoint(Reading.Value);
    Temperature->SetFontSize(40);
    Temperature->SetCaption(Reading.ReadingText + QStringLiteral("°C"));
    TrayIcon->SetHint(QStringLiteral("Korvelin\nТекущая температура: ") + Reading.ReadingText + QStringLiteral("°C"));
    Chart->SetTitleLine(QStringLiteral("Текущая температура ") + Reading.ReadingText + QStringLiteral("°C"));
    ShowReadingInTray(Reading, Notice);
}
