#include "cycle/ReadingCycle.h"

#include "cycle/SensorReport.h"
#include "hid/FeatureReader.h"
#include "hid/HidDevice.h"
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
    CheckReadingAge();
    CheckStaleAlarm();
    if (Reader->Busy()) {
        tickDuringReadIn_ = watchChanges_;
        Tell([](CycleObserver& output) { output.TickSkipped(); });
        return;
    }
    ReadDevice();
}

// Counted from when the reading came, so that a sensor slower than the interval is not told gone
// between two of its answers; one that answers at its tick is gone at the third tick after it.
void ReadingCycle::CheckReadingAge() {
    const int64_t now = Clock::Current().SteadyMs();
    if (!readingAt_ || now - *readingAt_ < int64_t{ReadingAgeLimit} * GetTempMs)
        return;
    const int64_t sinceReading = now - *std::exchange(readingAt_, std::nullopt);
    const QString reason = Reader->Busy()
                               ? QStringLiteral("a read hangs, no answer for %1 s").arg((now - readAskedAt_) / 1000)
                               : QStringLiteral("reads failing, no valid report for %1 s").arg(sinceReading / 1000);
    face_.ShowReadingGone(reason);
    Tell([](CycleObserver& output) { output.ReadingGone(); });
}

void ReadingCycle::ReadDevice() {
    const unsigned askedAt = watchChanges_;
    readAskedAt_ = Clock::Current().SteadyMs();
    asking_ = true;
    // A device whose report is longer than the usual buffer gets a buffer of its own length, so the
    // read never writes past it.
    Reader->Read(*Device, FeatureLength, ReportBufferSize, [this, askedAt](std::vector<uint8_t> buffer) {
        if (askedAt == watchChanges_)
            Guard([this, &buffer] { ShowReport(buffer); });
        // However many ticks came, one read follows, and it is their tick: the next comes a whole
        // interval after it, not at once after its answer. A tick of a watch that has ended since went
        // with the device it was for.
        if (std::exchange(tickDuringReadIn_, std::nullopt) == watchChanges_)
            Guard([this] {
                TimerGetTemp->Restart();
                ReadDevice();
            });
    });
    asking_ = false;
}

void ReadingCycle::ShowReport(const std::vector<uint8_t>& Buffer) {
    // The ticks keep their period whatever the read took, so readings and history lines keep theirs;
    // a device slower than the period is read again as soon as it answers, never twice at once.
    TimerGetTemp->SetInterval(static_cast<uint32_t>(GetTempMs));

    const SensorReport report = DecodeSensorReport(Buffer);
    if (report.Kind == ReportKind::SensorAbsent) {
        readingAt_.reset();
        face_.ShowSensorAbsent();
        Tell([](CycleObserver& output) { output.SensorAbsent(); });
        return;
    }
    if (report.Kind == ReportKind::Invalid) {
        Tell([](CycleObserver& output) { output.ReadFailed(); });
        return;
    }

    // An answer handed over within the ask came at its tick: the few milliseconds the device took
    // must not put off its going by a whole interval.
    readingAt_ = asking_ ? readAskedAt_ : Clock::Current().SteadyMs();
    const Reading reading = Calibration ? Calibrated(report.Reading, *Calibration) : report.Reading;
    const AlarmState alarmBefore = Alarm ? Alarm->State() : AlarmState::Ok;
    const AlarmNotice notice = Alarm ? Alarm->Update(reading.Value, Clock::Current().SteadyMs()) : AlarmNotice::None;
    face_.ShowReading(reading, notice);
    WriteReadingFiles(reading.ReadingText);
    LastStamp = MakeTimeStamp();
    // Local time again, with its own look at the zone: only for the outputs that tell it.
    if (Outputs.empty())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    Tell([&reading, &now](CycleObserver& output) { output.Reading(reading, now); });
    TellAlarmChange(alarmBefore, reading.ReadingText);
}
