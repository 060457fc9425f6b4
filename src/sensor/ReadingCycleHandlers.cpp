#include "app/Unit.h"

#include "chart/Chart.h"
#include "hid/HidDevice.h"
#include "sensor/SensorReport.h"
#include "widgets/GradientLabel.h"
#include "widgets/Timer.h"
#include "widgets/TrayIcon.h"

#include <algorithm>
#include <vector>

namespace {
constexpr size_t ReportBufferSize = 20;
}

void TFormMain::TimerGetTempTimer(QObject*) {
    if (!Device)
        return;
    // A device whose report is longer than the usual buffer gets a buffer of its own length, so the
    // read never writes past it.
    std::vector<uint8_t> buffer(std::max<size_t>(ReportBufferSize, static_cast<size_t>(std::max(FeatureLength, 0))));
    Device->GetFeature(buffer.data(), FeatureLength);
    TimerGetTemp->SetInterval(static_cast<uint32_t>(GetTempMs));

    const SensorReport report = DecodeSensorReport(buffer);
    if (report.Kind == ReportKind::SensorAbsent) {
        Temperature->SetFontSize(20);
        Temperature->SetCaption(QStringLiteral("нет сенсора"));
        TrayIcon->SetHint(QStringLiteral("Korvelin"));
        ShowNoReadingInTray();
        Chart->SetTitleLine(QStringLiteral("Текущая температура"));
        return;
    }
    if (report.Kind == ReportKind::Invalid)
        return;

    const Reading& reading = report.Reading;
    AddChartPoint(reading.Value);
    Temperature->SetFontSize(40);
    Temperature->SetCaption(reading.ReadingText + QStringLiteral("°C"));
    TrayIcon->SetHint(QStringLiteral("Korvelin\nТекущая температура: ") + reading.ReadingText + QStringLiteral("°C"));
    Chart->SetTitleLine(QStringLiteral("Текущая температура ") + reading.ReadingText + QStringLiteral("°C"));
    ShowReadingInTray(reading);
    WriteReadingFiles(reading.ReadingText);
    LastStamp = MakeTimeStamp();
}
