#include "mqtt/MqttMessages.h"

#include "os/ShortestDecimal.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

QString IsoTimeWithOffset(const QDateTime& time) {
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

QByteArray StateMessage(float value, const QString& text, const QDateTime& time, std::optional<float> raw) {
    QJsonObject state{
        {QStringLiteral("temperature"), ShortestDecimal(value)},
        {QStringLiteral("text"), text},
        {QStringLiteral("time"), IsoTimeWithOffset(time)},
    };
    if (raw)
        state[QStringLiteral("raw")] = ShortestDecimal(*raw);
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}

QString SensorObjectId(const SensorDescription& sensor, const QString& machine) {
    QString id = QStringLiteral("korvelin_") + machine;
    // ASCII only: QChar::isDigit() also takes other scripts' digits, which Home Assistant refuses.
    for (QChar& c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            c = u'_';
    // The name's characters are all allowed: "cold-1" and "cold_1" stay two sensors.
    if (!sensor.Name.isEmpty())
        return id + u'_' + sensor.Name;
    return QStringLiteral("%1_%2_%3")
        .arg(id)
        .arg(sensor.VendorId, 4, 16, QChar(u'0'))
        .arg(sensor.ProductId, 4, 16, QChar(u'0'));
}

QString DeviceName(const SensorDescription& sensor, const QString& machine) {
    QString name = QStringLiteral("Korvelin ") + machine;
    if (!sensor.Name.isEmpty())
        name += u' ' + sensor.Name;
    return name;
}

namespace {

// The device every entity of the sensor belongs to.
QJsonObject DeviceObject(const SensorDescription& sensor, const QString& machine) {
    return {
        {QStringLiteral("name"), DeviceName(sensor, machine)},
        {QStringLiteral("model"), sensor.Product},
        {QStringLiteral("manufacturer"), sensor.Vendor},
        {QStringLiteral("identifiers"), QJsonArray{SensorObjectId(sensor, machine)}},
    };
}

}  // namespace

QByteArray DiscoveryConfig(const SensorDescription& sensor, const QString& machine, const QString& topic) {
    const QString id = SensorObjectId(sensor, machine);
    const QJsonObject device = DeviceObject(sensor, machine);
    const QJsonObject config{
        {QStringLiteral("name"), QStringLiteral("Temperature")},
        {QStringLiteral("unique_id"), id},
        {QStringLiteral("state_topic"), topic + QStringLiteral("/state")},
        {QStringLiteral("value_template"), QStringLiteral("{{ value_json.temperature }}")},
        {QStringLiteral("device_class"), QStringLiteral("temperature")},
        {QStringLiteral("unit_of_measurement"), QStringLiteral("°C")},
        {QStringLiteral("state_class"), QStringLiteral("measurement")},
        {QStringLiteral("availability_topic"), topic + QStringLiteral("/availability")},
        {QStringLiteral("device"), device},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}

namespace {

struct AlarmSensorLook {
    const char* Word;  // on <Topic>/alarm
    const char* Name;
    const char* DeviceClass;
};

AlarmSensorLook LookOf(AlarmSensor alarm) {
    switch (alarm) {
    case AlarmSensor::Low:
        return {"low", "Low temperature", "cold"};
    case AlarmSensor::Stale:
        return {"stale", "No reading", "problem"};
    case AlarmSensor::High:
        break;
    }
    return {"high", "High temperature", "heat"};
}

}  // namespace

QString AlarmObjectId(const SensorDescription& sensor, const QString& machine, AlarmSensor alarm) {
    return SensorObjectId(sensor, machine) + QStringLiteral("_alarm_") + QLatin1String(LookOf(alarm).Word);
}

QByteArray AlarmDiscoveryConfig(const SensorDescription& sensor, const QString& machine, const QString& topic,
                                AlarmSensor alarm) {
    const AlarmSensorLook look = LookOf(alarm);
    const QJsonObject config{
        {QStringLiteral("name"), QLatin1String(look.Name)},
        {QStringLiteral("unique_id"), AlarmObjectId(sensor, machine, alarm)},
        {QStringLiteral("state_topic"), topic + QStringLiteral("/alarm")},
        {QStringLiteral("value_template"),
         QStringLiteral("{{ 'ON' if value == '%1' else 'OFF' }}").arg(QLatin1String(look.Word))},
        {QStringLiteral("device_class"), QLatin1String(look.DeviceClass)},
        {QStringLiteral("device"), DeviceObject(sensor, machine)},
    };
    return QJsonDocument(config).toJson(QJsonDocument::Compact);
}
