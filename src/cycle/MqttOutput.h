#pragma once

#include "cycle/CycleObserver.h"

#include <memory>

class MqttPublisher;

// The cycle's events on an MQTT broker: each reading's state, and availability "offline" whenever
// no reading is current; with an alarm, its state on <Topic>/alarm.
class MqttOutput : public CycleObserver {
public:
    explicit MqttOutput(std::unique_ptr<MqttPublisher> publisher);
    ~MqttOutput() override;

    const MqttPublisher& Publisher() const { return *publisher_; }

    void Attached(const WatchedSensor& sensor) override;
    void Removed() override;
    void SensorAbsent() override;
    void Reading(const ::Reading& reading, const QDateTime& time) override;
    void ReadingGone() override;
    void Stopped() override;
    void AlarmSetUp(const AlarmLimits& limits) override;
    void AlarmChanged(AlarmState state, const QString& readingText) override;

private:
    std::unique_ptr<MqttPublisher> publisher_;
    bool alarmSetUp_ = false;  // the alarm's changes are published only once it is
};
