#pragma once

#include "mqtt/MqttMessages.h"
#include "mqtt/MqttSettings.h"

#include <memory>
#include <optional>
#include <vector>

class MqttLink;

// The readings on an MQTT broker: <Topic>/state gets every valid reading; <Topic>/availability says
// "online" while the window shows a reading and "offline" otherwise (no sensor, connecting, sensor
// absent, the reading gone stale, program ended); with discovery, the sensor's Home Assistant config
// from its attach on.
class MqttPublisher {
public:
    MqttPublisher(const MqttSettings& settings, const QString& machine);
    ~MqttPublisher();

    // The description's Name is the settings' one.
    void Attached(const SensorDescription& device);
    void Reading(float value, const QString& text, const QDateTime& time, std::optional<float> raw = std::nullopt);
    void NoReading();
    void Close();
    // With an alarm: its binary sensors told to discovery from the next attach on, and <Topic>/alarm
    // kept as "ok" until Alarm says otherwise, so a state left by an earlier run does not stay.
    void AlarmSetUp(const std::vector<AlarmSensor>& sensors);
    void Alarm(const char* state);  // "ok", "high", "low", "stale", kept

    const MqttSettings& Settings() const { return settings_; }

private:
    void Availability(bool online);

    MqttSettings settings_;
    QString machine_;
    std::vector<AlarmSensor> alarmSensors_;
    std::unique_ptr<MqttLink> link_;
};
