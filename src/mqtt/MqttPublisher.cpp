#include "mqtt/MqttPublisher.h"

#include "mqtt/MqttLink.h"

namespace {
const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");
}  // namespace

MqttPublisher::MqttPublisher(const MqttSettings& settings, const QString& machine)
    : settings_(settings), machine_(machine) {
    const MqttEndpoint endpoint{settings.Host, settings.Port, settings.User, settings.Password, settings.CAFile};
    link_ = std::make_unique<MqttLink>(endpoint, (settings.Topic + QStringLiteral("/availability")).toUtf8(), Offline);
    Availability(false);
}

MqttPublisher::~MqttPublisher() = default;

void MqttPublisher::Attached(const SensorDescription& device) {
    SensorDescription sensor = device;
    sensor.Name = settings_.Name;
    Availability(false);
    if (!settings_.Discovery)
        return;
    link_->Keep((settings_.DiscoveryPrefix + QStringLiteral("/sensor/") + SensorObjectId(sensor, machine_) +
                 QStringLiteral("/config"))
                    .toUtf8(),
                DiscoveryConfig(sensor, machine_, settings_.Topic));
    for (const AlarmSensor alarm : alarmSensors_)
        link_->Keep((settings_.DiscoveryPrefix + QStringLiteral("/binary_sensor/") +
                     AlarmObjectId(sensor, machine_, alarm) + QStringLiteral("/config"))
                        .toUtf8(),
                    AlarmDiscoveryConfig(sensor, machine_, settings_.Topic, alarm));
}

void MqttPublisher::AlarmSetUp(const std::vector<AlarmSensor>& sensors) {
    alarmSensors_ = sensors;
    Alarm("ok");
}

void MqttPublisher::Alarm(const char* state) {
    link_->Keep((settings_.Topic + QStringLiteral("/alarm")).toUtf8(), QByteArray(state));
}

void MqttPublisher::Reading(float value, const QString& text, const QDateTime& time, std::optional<float> raw) {
    link_->Send((settings_.Topic + QStringLiteral("/state")).toUtf8(), StateMessage(value, text, time, raw));
    Availability(true);
}

void MqttPublisher::NoReading() { Availability(false); }

void MqttPublisher::Close() { link_->Close(); }

void MqttPublisher::Availability(bool online) {
    link_->Keep((settings_.Topic + QStringLiteral("/availability")).toUtf8(), online ? Online : Offline);
}
