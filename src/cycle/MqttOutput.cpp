/*
 * Turns cycle events into calls on the MQTT publisher it owns. A reading is passed on with its
 * time, while removal, absence and a reading gone stale all end in the same NoReading call. Alarm
 * changes pass only after AlarmSetUp.
 */
#include "cycle/MqttOutput.h"

#include "cycle/SensorReport.h"
#include "mqtt/MqttPublisher.h"

MqttOutput::MqttOutput(std::unique_ptr<MqttPublisher> publisher) : publisher_(std::move(publisher)) {}

MqttOutput::~MqttOutput() = default;

void MqttOutput::Attached(const WatchedSensor& sensor) {
    publisher_->Attached({sensor.ProductName, sensor.VendorName, sensor.VendorID, sensor.ProductID, {}});
}

void MqttOutput::Removed() { publisher_->NoReading(); }

void MqttOutput::SensorAbsent() { publisher_->NoReading(); }

void MqttOutput::Reading(const ::Reading& reading, const QDateTime& time) {
    publisher_->Reading(reading.Value, reading.ReadingText, time, reading.Raw);
}

void MqttOutput::ReadingGone() { publisher_->NoReading(); }

// A binary sensor for each alarm that can be raised.
void MqttOutput::AlarmSetUp(const AlarmLimits& limits) {
    std::vector<AlarmSensor> sensors;
    // With High set, Low unset and StaleSeconds 0, the list holds High alone.
    if (limits.High)
        sensors.push_back(AlarmSensor::High);
    if (limits.Low)
        sensors.push_back(AlarmSensor::Low);
    if (limits.StaleSeconds > 0)
        sensors.push_back(AlarmSensor::Stale);
    // An empty list is passed on too, and still opens the way for AlarmChanged.
    publisher_->AlarmSetUp(sensors);
    alarmSetUp_ = true;
}

void MqttOutput::AlarmChanged(AlarmState state, const QString&) {
    // A change that comes before the setup is dropped, not kept for later.
    if (alarmSetUp_)
        publisher_->Alarm(AlarmStateName(state));
}

// The goodbye: the broker tells the availability topic the will's "offline".
void MqttOutput::Stopped() { publisher_->Close(); }
