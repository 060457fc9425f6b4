#pragma once

#include "http/CycleSnapshot.h"
#include "http/HttpSettings.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class RetriedServer;
class SnapshotBox;

// The reading cycle as monitoring sees it (opt-in): its state kept as a snapshot, served over HTTP
// when an address is given (to requests meant for this machine or for `hosts`), and handed as
// metrics text to a writer after every change when one is.
class Monitoring {
public:
    using TextWriter = std::function<void(const std::string& metrics)>;

    // Keeps the last seriesCount readings for the page's chart when it serves.
    Monitoring(const std::optional<ListenAddress>& listen, const std::vector<std::string>& hosts, int seriesCount,
               TextWriter writeText);
    ~Monitoring();

    void Attached(const SnapshotSensor& sensor);
    void Removed();
    void SensorAbsent();
    // raw: with a calibration, the value the sensor's own reading has.
    void Reading(float value, const QString& text, const QString& time, int64_t timeSeconds,
                 std::optional<float> raw = std::nullopt);
    void ReadFailed();
    void TickSkipped();
    void ReadingGone();  // the reading shown is stale until the next one
    void FileWriteFailed();
    void AlarmSetUp(const SnapshotAlarm& alarm);
    void AlarmChanged(const QString& state);

private:
    void Publish();

    CycleSnapshot state_;
    HistoryRecorder history_;
    TextWriter writeText_;
    std::shared_ptr<SnapshotBox> box_;
    std::unique_ptr<RetriedServer> server_;
};
