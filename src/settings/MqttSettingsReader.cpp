#include "settings/MqttSettingsReader.h"

#include "mqtt/MqttNames.h"
#include "os/VisibleText.h"

namespace {

// Why libmosquitto would refuse one of the reading topics that begin with the text; empty when it
// would take them all.
std::string TopicsRefusal(const QString& topic) {
    for (const auto& suffix : {QStringLiteral("/state"), QStringLiteral("/availability")})
        if (std::string refusal = TopicRefusal((topic + suffix).toUtf8()); !refusal.empty())
            return refusal;
    return {};
}

std::string Quoted(const QString& text) { return QuotedText(text.toStdString()); }

}  // namespace

std::optional<MqttSettings> ReadMqttSettings(const ProfileReader& ini, const QString& machine,
                                             std::vector<std::string>& complaints, const QString& name) {
    const auto text = [&](const char* key) { return ini.Text("MQTT", key, ""); };
    MqttSettings settings;
    settings.Host = text("Host");
    if (settings.Host.isEmpty())
        return std::nullopt;
    bool refused = false;
    settings.User = text("User");
    if (const std::string why = UserNameRefusal(settings.User.toUtf8()); !why.empty()) {
        complaints.push_back("[MQTT] User " + Quoted(settings.User) + " " + why +
                             "; nothing is published rather than anonymously");
        refused = true;
    }
    settings.Password = text("Password");
    settings.CAFile = text("CAFile");
    const int port = settings.CAFile.isEmpty() ? 1883 : 8883;
    settings.Port = ini.ReadInteger("MQTT", "Port", port);
    if (settings.Port < 1 || settings.Port > 65535)
        settings.Port = port;

    settings.Name = name;
    const QString fallback = QStringLiteral("korvelin/") + machine + (name.isEmpty() ? QString() : u'/' + name);
    const std::string fallbackRefusal = TopicsRefusal(fallback);
    settings.Topic = text("Topic");
    if (settings.Topic.isEmpty()) {
        settings.Topic = fallback;
        if (!fallbackRefusal.empty()) {
            complaints.push_back("the default topic " + Quoted(fallback) + ", made of the host name, " +
                                 fallbackRefusal + "; set [MQTT] Topic: nothing is published");
            refused = true;
        }
    } else if (const std::string why = TopicsRefusal(settings.Topic); !why.empty()) {
        if (fallbackRefusal.empty()) {
            complaints.push_back("[MQTT] Topic " + Quoted(settings.Topic) + " " + why + "; publishing under " +
                                 Quoted(fallback) + " instead");
            settings.Topic = fallback;
        } else {
            complaints.push_back("[MQTT] Topic " + Quoted(settings.Topic) + " " + why + ", and the default " +
                                 Quoted(fallback) + " " + fallbackRefusal + ": nothing is published");
            refused = true;
        }
    }

    settings.Discovery = ini.ReadInteger("MQTT", "Discovery", 1) != 0;
    // The config topics go on with /sensor/<object id>/config: letters, digits, underscores, hyphens.
    const QString prefix = text("DiscoveryPrefix");
    if (!prefix.isEmpty()) {
        if (const std::string why = TopicRefusal(prefix.toUtf8()); why.empty())
            settings.DiscoveryPrefix = prefix;
        else
            complaints.push_back("[MQTT] DiscoveryPrefix " + Quoted(prefix) + " " + why + "; using " +
                                 Quoted(settings.DiscoveryPrefix) + " instead");
    }
    if (refused)
        return std::nullopt;
    return settings;
}
