/*
 * Plays short sequences of cycle events into a MonitoringOutput and compares the metrics text that
 * comes out with an expected list of samples. The text arrives through a callback that overwrites
 * a string, so the comparison sees the last text published once the events have run in order. A
 * case begins with a fresh output, and therefore with its counters at zero.
 */
#include "cycle/MonitoringOutput.h"
#include "cycle/SensorReport.h"
#include "http/Monitoring.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <QTimeZone>
#include <functional>

namespace {

// Product name comes first, then vendor name, vendor id and product id. SensorInfo below repeats
// the same four values as labels, so the two must change together.
const WatchedSensor Thermometer{QStringLiteral("Thermo"), QStringLiteral("Korvelin"), 5824, 1503};
// This is 2009-03-05 06:07:03 UTC. The expected timestamp samples spell out the same number of
// seconds, so changing it here alone makes them fail.
const QDateTime ReadAt = QDateTime::fromSecsSinceEpoch(1236233223, QTimeZone::utc());
const QString SensorInfo = QStringLiteral(
    "korvelin_sensor_info{vendor_id=\"5824\",product_id=\"1503\",vendor=\"Korvelin\",product=\"Thermo\"} 1");

// The metrics' samples, their help and type lines left out.
QStringList Samples(const std::string& metrics) {
    QStringList samples;
    // Skipping empty parts keeps a newline at the end of the text from adding an empty sample. The
    // order of the lines is kept, so samples that change places fail the comparison.
    for (const QString& line : QString::fromStdString(metrics).split('\n', Qt::SkipEmptyParts))
        if (!line.startsWith('#'))
            samples << line;
    return samples;
}

// Each event of the cycle reaches monitoring as the event it is, whatever came before it.
TEST(MonitoringOutput, EachEventChangesWhatMonitoringTells) {
    using Event = std::function<void(CycleObserver&)>;
    const Event attached = [](CycleObserver& o) { o.Attached(Thermometer); };
    const Event reading = [](CycleObserver& o) { o.Reading({false, QStringLiteral("23.50"), 23.5f}, ReadAt); };
    const struct {
        const char* Name;
        std::vector<Event> Events;
        // The whole list is compared, so a sample that must be missing is checked too: before the
        // first reading there is neither a temperature nor a timestamp. ReadingGone and
        // SensorAbsent take away the temperature but leave the info sample, while Removed and
        // Stopped drop both. The timestamp and the counters outlast all four.
        QStringList Expected;
    } cases[] = {
        {"attached",
         {attached},
         {"korvelin_sensor_present 0", SensorInfo, "korvelin_readings_total 0", "korvelin_file_write_failures_total 0",
          "korvelin_sensor_read_failures_total 0", "korvelin_ticks_skipped_total 0"}},
        {"a reading",
         {attached, reading},
         {"korvelin_temperature_celsius 23.5", "korvelin_sensor_present 1", SensorInfo,
          "korvelin_last_reading_timestamp_seconds 1236233223", "korvelin_readings_total 1",
          "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
        {"failures counted, published with the next event",
         {attached, [](CycleObserver& o) { o.ReadFailed(); }, [](CycleObserver& o) { o.TickSkipped(); },
          [](CycleObserver& o) { o.FileWriteFailed(); }, [](CycleObserver& o) { o.FileWriteFailed(); }, reading},
         {"korvelin_temperature_celsius 23.5", "korvelin_sensor_present 1", SensorInfo,
          "korvelin_last_reading_timestamp_seconds 1236233223", "korvelin_readings_total 1",
          "korvelin_file_write_failures_total 2", "korvelin_sensor_read_failures_total 1",
          "korvelin_ticks_skipped_total 1"}},
        {"a calibrated reading, the sensor's own value beside it",
         {attached,
          [](CycleObserver& o) {
              ::Reading calibrated{false, QStringLiteral("22.25"), 22.2f};
              // Setting Raw is what brings in the raw temperature sample; the plain reading above
              // does not set it and gets none. The text says 22.25 but the temperature sample is
              // 22.2, so the number is published and not the text.
              calibrated.Raw = 23.5f;
              o.Reading(calibrated, ReadAt);
          }},
         {"korvelin_temperature_celsius 22.2", "korvelin_raw_temperature_celsius 23.5", "korvelin_sensor_present 1",
          SensorInfo, "korvelin_last_reading_timestamp_seconds 1236233223", "korvelin_readings_total 1",
          "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
        {"the reading gone",
         {attached, reading, [](CycleObserver& o) { o.ReadingGone(); }},
         {"korvelin_sensor_present 0", SensorInfo, "korvelin_last_reading_timestamp_seconds 1236233223",
          "korvelin_readings_total 1", "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
        {"sensor absent",
         {attached, reading, [](CycleObserver& o) { o.SensorAbsent(); }},
         {"korvelin_sensor_present 0", SensorInfo, "korvelin_last_reading_timestamp_seconds 1236233223",
          "korvelin_readings_total 1", "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
        {"removed",
         {attached, reading, [](CycleObserver& o) { o.Removed(); }},
         {"korvelin_sensor_present 0", "korvelin_last_reading_timestamp_seconds 1236233223",
          "korvelin_readings_total 1", "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
        {"stopped",
         {attached, reading, [](CycleObserver& o) { o.Stopped(); }},
         {"korvelin_sensor_present 0", "korvelin_last_reading_timestamp_seconds 1236233223",
          "korvelin_readings_total 1", "korvelin_file_write_failures_total 0", "korvelin_sensor_read_failures_total 0",
          "korvelin_ticks_skipped_total 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string metrics;
        // The callback holds a reference to metrics, which is declared first so that it outlives
        // output.
        MonitoringOutput output(std::make_unique<Monitoring>(std::nullopt, std::vector<std::string>{}, 5,
                                                             [&](const std::string& text) { metrics = text; }));
        for (const Event& event : c.Events)
            event(output);
        EXPECT_EQ(Samples(metrics), c.Expected) << metrics;
    }
}

}  // namespace
