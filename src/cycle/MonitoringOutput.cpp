/*
 * Hands each cycle event straight to the Monitoring object, one call per event, and keeps no state
 * of its own. Sensor, reading and limits are unpacked into separate values on the way. Unplugging
 * and stopping end in the same Monitoring call.
 */
#include "cycle/MonitoringOutput.h"

#include "cycle/SensorReport.h"
#include "http/Monitoring.h"
#include "mqtt/MqttMessages.h"

MonitoringOutput::MonitoringOutput(std::unique_ptr<Monitoring> monitoring) : monitoring_(std::move(monitoring)) {}

MonitoringOutput::~MonitoringOutput() = default;

void MonitoringOutput::Attached(const WatchedSensor& sensor) {
    // Filled by position, vendor name before product name; MqttOutput passes these two the other
    // way round.
    monitoring_->Attached({sensor.VendorName, sensor.ProductName, sensor.VendorID, sensor.ProductID});
}

void MonitoringOutput::Removed() { monitoring_->Removed(); }

void MonitoringOutput::SensorAbsent() { monitoring_->SensorAbsent(); }

void MonitoringOutput::ReadFailed() { monitoring_->ReadFailed(); }

void MonitoringOutput::TickSkipped() { monitoring_->TickSkipped(); }

// The time as MQTT's messages write it, so the page and the broker agree.
void MonitoringOutput::Reading(const ::Reading& reading, const QDateTime& time) {
    // One instant goes in twice, as text with its offset and as epoch seconds:
    // 1970-01-01T01:01:00+01:00 is also 60.
    monitoring_->Reading(reading.Value, reading.ReadingText, IsoTimeWithOffset(time), time.toSecsSinceEpoch(),
                         reading.Raw);
}

void MonitoringOutput::ReadingGone() { monitoring_->ReadingGone(); }

void MonitoringOutput::FileWriteFailed() { monitoring_->FileWriteFailed(); }

void MonitoringOutput::AlarmSetUp(const AlarmLimits& limits) {
    // The state starts as "ok", so there is one before the first AlarmChanged replaces it.
    monitoring_->AlarmSetUp({limits.High, limits.Low, limits.StaleSeconds, QStringLiteral("ok")});
}

void MonitoringOutput::AlarmChanged(AlarmState state, const QString&) {
    monitoring_->AlarmChanged(QString::fromLatin1(AlarmStateName(state)));
}

// A collector that reads the metrics file later finds no temperature.
void MonitoringOutput::Stopped() { monitoring_->Removed(); }
