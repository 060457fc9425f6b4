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
    QString id = QStringLiteral("korvelin_%1_%2_%3")
                     .arg(machine)
                     .arg(sensor.VendorId, 4, 16, QChar(u'0'))
                     .arg(sensor.ProductId, 4, 16, QChar(u'0'));
    // ASCII only: QChar::isDigit() also takes other scripts' digits, which Home Assistant refuses.
    for (QChar& c : id)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            c = u'_';
    return id;
}

QByteArray DiscoveryConfig(const SensorDescription& sensor, const QString& machine, const QString& topic) {
    const QString id = SensorObjectId(sensor, machine);
    const QJsonObject device{
        {QStringLiteral("name"), QStringLiteral("Korvelin ") + machine},
        {QStringLiteral("model"), sensor.Product},
        {QStringLiteral("manufacturer"), sensor.Vendor},
        {QStringLiteral("identifiers"), QJsonArray{id}},
    };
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
