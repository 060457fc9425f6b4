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

    // Keeps the last seriesCount readings for the page's chart when it serves; a sensor's name goes
    // with every snapshot.
    Monitoring(const std::optional<ListenAddress>& listen, const std::vector<std::string>& hosts, int seriesCount,
               TextWriter writeText, const QString& name = {});
    ~Monitoring();

    void Attached(const SnapshotSensor& sensor);
    void Removed();
    void SensorAbsent();
    void Reading(float value, const QString& text, const QString& time, int64_t timeSeconds);
    void ReadFailed();
    void TickSkipped();
    void ReadingGone();  // the reading shown is stale until the next one
    void FileWriteFailed();

private:
    void Publish();

    CycleSnapshot state_;
    HistoryRecorder history_;
    TextWriter writeText_;
    std::shared_ptr<SnapshotBox> box_;
    std::unique_ptr<RetriedServer> server_;
};
