#include "settings/MqttSettingsReader.h"

#include "os/CodePage.h"

namespace {

bool UsableTopic(const QString& topic) { return !topic.isEmpty() && !topic.contains(u'+') && !topic.contains(u'#'); }

}  // namespace

std::optional<MqttSettings> ReadMqttSettings(const ProfileReader& ini, const QString& machine) {
    const auto text = [&](const char* key) {
        const std::string value = ini.ReadString("MQTT", key, "");
        return ini.Utf8() ? QString::fromStdString(value) : FromWindows1251(value);
    };
    MqttSettings settings;
    settings.Host = text("Host");
    if (settings.Host.isEmpty())
        return std::nullopt;
    settings.User = text("User");
    settings.Password = text("Password");
    settings.CAFile = text("CAFile");
    const int port = settings.CAFile.isEmpty() ? 1883 : 8883;
    settings.Port = ini.ReadInteger("MQTT", "Port", port);
    if (settings.Port < 1 || settings.Port > 65535)
        settings.Port = port;
    settings.Topic = text("Topic");
    if (!UsableTopic(settings.Topic))
        settings.Topic = QStringLiteral("korvelin/") + machine;
    settings.Discovery = ini.ReadInteger("MQTT", "Discovery", 1) != 0;
    const QString prefix = text("DiscoveryPrefix");
    if (UsableTopic(prefix))
        settings.DiscoveryPrefix = prefix;
    return settings;
}
