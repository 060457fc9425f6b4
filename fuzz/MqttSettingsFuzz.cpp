// libFuzzer target: arbitrary bytes as the settings file, from its [MQTT] keys to the topics and JSON
// messages the program publishes. [FUZZ] keys stand in for what the machine and the sensor give: the
// host name, the sensor's strings and ids, a reading and its time.
#include "mqtt/MqttMessages.h"
#include "mqtt/MqttNames.h"
#include "os/CodePage.h"
#include "os/VisibleText.h"
#include "settings/MqttSettingsReader.h"
#include "settings/SensorNameReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// What goes to stderr: UTF-8 without a control character, DEL or C1 control.
void RequireVisible(const std::string& line) {
    const std::string visible = VisibleText(line);
    Require(QString::fromUtf8(visible).toUtf8() == QByteArray::fromStdString(visible));
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const auto byte = static_cast<unsigned char>(visible[i]);
        Require(byte >= 0x20 && byte != 0x7F);
        Require(!(byte == 0xC2 && i + 1 < visible.size() && static_cast<unsigned char>(visible[i + 1]) < 0xA0));
    }
}

QJsonObject Parsed(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    Require(error.error == QJsonParseError::NoError && document.isObject());
    return document.object();
}

void CheckState(const ProfileReader& ini, const QString& text) {
    const auto value = std::bit_cast<float>(ini.ReadInteger("FUZZ", "Value", 0));
    if (!std::isfinite(value))
        return;  // readings are decoded from whole hundredths
    const int offsetMinutes = ini.ReadInteger("FUZZ", "Offset", 0) % (14 * 60);
    const QDateTime time =
        QDateTime::fromSecsSinceEpoch(ini.ReadInteger("FUZZ", "Time", 0), QTimeZone(offsetMinutes * 60));
    const QJsonObject state = Parsed(StateMessage(value, text, time));
    Require(static_cast<float>(state["temperature"].toDouble()) == value);
    Require(state["text"].toString() == text);
    Require(QDateTime::fromString(state["time"].toString(), Qt::ISODate) == time);
}

void CheckDiscovery(const MqttSettings& settings, const SensorDescription& sensor, const QString& machine) {
    const QString id = SensorObjectId(sensor, machine);
    for (const QChar c : id)
        Require((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                (c == u'-' && !sensor.Name.isEmpty()));
    const QString topic = settings.DiscoveryPrefix + QStringLiteral("/sensor/") + id + QStringLiteral("/config");
    Require(TopicRefusal(topic.toUtf8()).empty());
    const QJsonObject config = Parsed(DiscoveryConfig(sensor, machine, settings.Topic));
    Require(config["unique_id"].toString() == id);
    Require(config["state_topic"].toString() == settings.Topic + QStringLiteral("/state"));
    Require(config["availability_topic"].toString() == settings.Topic + QStringLiteral("/availability"));
    const QJsonObject device = config["device"].toObject();
    Require(device["model"].toString() == sensor.Product && device["manufacturer"].toString() == sensor.Vendor);
    Require(device["identifiers"].toArray() == QJsonArray{id});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const ProfileReader ini = ProfileReader::FromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const auto text = [&](const char* key) {
        const std::string value = ini.ReadString("FUZZ", key, "");
        return ini.Utf8() ? QString::fromStdString(value) : FromWindows1251(value);
    };
    const QString machine = text("Machine");
    std::vector<std::string> complaints;
    const std::optional<QString> name = ReadSensorName(ini, complaints);
    const auto settings = ReadMqttSettings(ini, machine, complaints, name.value_or(QString()));
    for (const std::string& complaint : complaints)
        RequireVisible(complaint);
    CheckState(ini, text("Text"));
    if (!settings)
        return 0;

    Require(!settings->Host.isEmpty() && settings->Port >= 1 && settings->Port <= 65535);
    Require(UserNameRefusal(settings->User.toUtf8()).empty());
    for (const auto& suffix : {QStringLiteral("/state"), QStringLiteral("/availability")})
        Require(TopicRefusal((settings->Topic + suffix).toUtf8()).empty());
    const SensorDescription sensor{text("Product"), text("Vendor"),
                                   static_cast<uint16_t>(ini.ReadInteger("FUZZ", "VendorID", 0)),
                                   static_cast<uint16_t>(ini.ReadInteger("FUZZ", "ProductID", 0)), settings->Name};
    CheckDiscovery(*settings, sensor, machine);
    return 0;
}
