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
    publisher_->Reading(reading.Value, reading.ReadingText, time);
}

void MqttOutput::ReadingGone() { publisher_->NoReading(); }

// The goodbye: the broker tells the availability topic the will's "offline".
void MqttOutput::Stopped() { publisher_->Close(); }
