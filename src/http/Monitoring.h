#pragma once

#include "http/CycleSnapshot.h"
#include "http/HttpSettings.h"
#include "http/RunArchive.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class RetriedServer;
class SnapshotBox;

// The reading cycle as monitoring sees it (opt-in): its state kept as a snapshot, served over HTTP
// when an address is given (to requests meant for this machine or for `hosts`), and handed as
// metrics text to a writer after every change when one is.
class Monitoring {
public:
    using TextWriter = std::function<void(const std::string& metrics)>;

    // Keeps the last seriesCount readings for the page's chart when it serves, and every reading
    // since the start for spans of the history, which reach back into historyFile (KORVELIN.csv) as it
    // is now, read on a thread of its own; a sensor's name goes with every snapshot.
    Monitoring(const std::optional<ListenAddress>& listen, const std::vector<std::string>& hosts, int seriesCount,
               TextWriter writeText, const std::string& historyFile = {}, const QString& name = {});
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
    RunArchive run_;
    TextWriter writeText_;
    std::shared_ptr<SnapshotBox> box_;
    std::unique_ptr<RetriedServer> server_;
    std::jthread fileReader_;  // asked to stop and joined first at the end
};
