#include "http/Monitoring.h"

#include "http/MetricsText.h"
#include "http/RetriedServer.h"
#include "http/SnapshotBox.h"

#include <QDateTime>

namespace {

// This run's readings kept for spans: as many minutes as the history file's lines are kept for.
constexpr size_t RunPoints = 2 * FileHistory::KeptSeconds / FileHistory::MinuteSeconds;

}  // namespace

Monitoring::Monitoring(const std::optional<ListenAddress>& listen, const std::vector<std::string>& hosts,
                       int seriesCount, TextWriter writeText, const std::string& historyFile, const QString& name)
    : history_(listen ? static_cast<size_t>(seriesCount) : 0),
      run_(listen ? RunPoints : 0),
      writeText_(std::move(writeText)),
      box_(std::make_shared<SnapshotBox>()) {
    state_.Name = name;
    if (listen)
        server_ = std::make_unique<RetriedServer>(*listen, hosts, box_);
    Publish();
    if (!listen)
        return;
    if (historyFile.empty()) {
        box_->PutFile(std::make_shared<const FileHistory>());
        return;
    }
    // Opened now, before the cycle's first reading can append to it: this run's lines are its own.
    const int64_t since = QDateTime::currentSecsSinceEpoch() - FileHistory::KeptSeconds;
    fileReader_ = std::jthread([box = box_, file = OpenHistoryFile(historyFile), since](std::stop_token stop) {
        box->PutFile(std::make_shared<const FileHistory>(ReadHistoryFile(file, since, stop)));
    });
}

Monitoring::~Monitoring() = default;

void Monitoring::Attached(const SnapshotSensor& sensor) {
    state_.State = SensorState::Connecting;
    state_.Stale = false;
    state_.Sensor = sensor;
    Publish();
}

void Monitoring::Removed() {
    state_.State = SensorState::NoDevice;
    state_.Stale = false;
    state_.Sensor.reset();
    Publish();
}

void Monitoring::SensorAbsent() {
    state_.State = SensorState::SensorAbsent;
    state_.Stale = false;
    Publish();
}

void Monitoring::Reading(float value, const QString& text, const QString& time, int64_t timeSeconds,
                         std::optional<float> raw) {
    state_.State = SensorState::Reading;
    state_.Stale = false;
    state_.HasReading = true;
    state_.Value = value;
    state_.Raw = raw;
    state_.Text = text;
    state_.Time = time;
    state_.TimeSeconds = timeSeconds;
    ++state_.ReadingsTotal;
    history_.Add({timeSeconds, value});
    state_.History = history_.History();
    if (server_) {
        run_.Add({timeSeconds, value});
        state_.Run = run_.History();
    }
    Publish();
}

void Monitoring::ReadFailed() {
    ++state_.SensorReadFailuresTotal;
    Publish();
}

void Monitoring::TickSkipped() {
    ++state_.TicksSkippedTotal;
    Publish();
}

void Monitoring::ReadingGone() {
    state_.Stale = true;
    Publish();
}

// Counted only: the failing write is told on stderr by the cycle, and the next reading publishes.
void Monitoring::FileWriteFailed() { ++state_.FileWriteFailuresTotal; }

void Monitoring::AlarmSetUp(const SnapshotAlarm& alarm) {
    state_.Alarm = alarm;
    Publish();
}

void Monitoring::AlarmChanged(const QString& state) {
    if (state_.Alarm)
        state_.Alarm->State = state;
    Publish();
}

void Monitoring::Publish() {
    if (server_)
        box_->Put(std::make_shared<const CycleSnapshot>(state_));
    if (writeText_)
        writeText_(MetricsText(state_));
}
