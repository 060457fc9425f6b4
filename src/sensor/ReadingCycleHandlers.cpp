#include "app/Unit.h"

#include "chart/Chart.h"
#include "cycle/SensorReport.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

void TFormMain::ShowSensorAbsent() {
    Temperature->SetFontSize(20);
    Temperature->SetCaption(QStringLiteral("нет сенсора"));
    TrayIcon->SetHint(QStringLiteral("Korvelin"));
    ShowNoReadingInTray();
    Chart->SetTitleLine(QStringLiteral("Текущая температура"));
}

void TFormMain::ShowReading(const ::Reading& Reading, AlarmNotice Notice) {
    AddChartPoint(Reading.Value);
    Temperature->SetFontSize(40);
    Temperature->SetCaption(Reading.ReadingText + QStringLiteral("°C"));
    TrayIcon->SetHint(QStringLiteral("Korvelin\nТекущая температура: ") + Reading.ReadingText + QStringLiteral("°C"));
    Chart->SetTitleLine(QStringLiteral("Текущая температура ") + Reading.ReadingText + QStringLiteral("°C"));
    ShowReadingInTray(Reading, Notice);
}
