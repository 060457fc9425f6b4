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
    if (settings_.Discovery)
        link_->Keep((settings_.DiscoveryPrefix + QStringLiteral("/sensor/") + SensorObjectId(sensor, machine_) +
                     QStringLiteral("/config"))
                        .toUtf8(),
                    DiscoveryConfig(sensor, machine_, settings_.Topic));
}

void MqttPublisher::Reading(float value, const QString& text, const QDateTime& time) {
    link_->Send((settings_.Topic + QStringLiteral("/state")).toUtf8(), StateMessage(value, text, time));
    Availability(true);
}

void MqttPublisher::NoReading() { Availability(false); }

void MqttPublisher::Close() { link_->Close(); }

void MqttPublisher::Availability(bool online) {
    link_->Keep((settings_.Topic + QStringLiteral("/availability")).toUtf8(), online ? Online : Offline);
}
