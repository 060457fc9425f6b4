#include "cycle/ReadingCycle.h"

#include "cycle/SensorReport.h"
#include "hid/FeatureReader.h"
#include "hid/HidDevice.h"
#include "http/Monitoring.h"
#include "mqtt/MqttMessages.h"
#include "mqtt/MqttPublisher.h"
#include "os/Clock.h"
#include "os/Timer.h"

#include <QDateTime>
#include <utility>

namespace {
constexpr size_t ReportBufferSize = 20;
}

// A sensor that does not answer must not stop the face, so the read runs on the reader's thread
// and the rest of the cycle follows when it returns. A tick while it runs is kept until then: an
// event loop that the read blocked would have delivered it on the read's return.
void ReadingCycle::TimerGetTempTimer(QObject*) {
    if (!Device)
        return;
    if (Reader->Busy()) {
        tickDuringReadIn_ = watchChanges_;
        return;
    }
    ReadDevice();
}

void ReadingCycle::ReadDevice() {
    const unsigned askedAt = watchChanges_;
    // A device whose report is longer than the usual buffer gets a buffer of its own length, so the
    // read never writes past it.
    Reader->Read(*Device, FeatureLength, ReportBufferSize, [this, askedAt](std::vector<uint8_t> buffer) {
        if (askedAt == watchChanges_)
            Guard([this, &buffer] { ShowReport(buffer); });
        // However many ticks came, one read follows; a tick of a watch that has ended since went with
        // the device it was for.
        if (std::exchange(tickDuringReadIn_, std::nullopt) == watchChanges_)
            Guard([this] { ReadDevice(); });
    });
}

void ReadingCycle::ShowReport(const std::vector<uint8_t>& Buffer) {
    // The ticks keep their period whatever the read took, so readings and history lines keep theirs;
    // a device slower than the period is read again as soon as it answers, never twice at once.
    TimerGetTemp->SetInterval(static_cast<uint32_t>(GetTempMs));

    const SensorReport report = DecodeSensorReport(Buffer);
    if (report.Kind == ReportKind::SensorAbsent) {
        ShowSensorAbsent();
        if (Mqtt)
            Mqtt->NoReading();
        if (Monitor)
            Monitor->SensorAbsent();
        return;
    }
    if (report.Kind == ReportKind::Invalid) {
        if (Monitor)
            Monitor->ReadFailed();
        return;
    }

    const Reading& reading = report.Reading;
    const AlarmNotice notice = Alarm ? Alarm->Update(reading.Value, Clock::Current().SteadyMs()) : AlarmNotice::None;
    ShowReading(reading, notice);
    WriteReadingFiles(reading.ReadingText);
    LastStamp = MakeTimeStamp();
    const QDateTime now = QDateTime::currentDateTime();
    if (Mqtt)
        Mqtt->Reading(reading.Value, reading.ReadingText, now);
    if (Monitor)
        Monitor->Reading(reading.Value, reading.ReadingText, IsoTimeWithOffset(now), now.toSecsSinceEpoch());
}
