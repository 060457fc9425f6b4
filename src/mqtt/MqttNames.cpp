#include "mqtt/MqttNames.h"

#include <mosquitto.h>

namespace {

constexpr qsizetype LongestText = 65535;  // MQTT's texts carry a 16-bit length

std::string TextRefusal(const QByteArray& text) {
    if (text.size() > LongestText)
        return "longer than the 65535 bytes MQTT allows";
    if (mosquitto_validate_utf8(text.constData(), static_cast<int>(text.size())) != MOSQ_ERR_SUCCESS)
        return "holds a control character or a non-character (such as U+FFFE), which MQTT does not allow";
    return {};
}

}  // namespace

// mosquitto_pub_topic_check2 looks for the wildcards only (libmosquitto 2.0.11), while publishing and
// the will check the characters as well: both are asked.
std::string TopicRefusal(const QByteArray& topic) {
    std::string refusal = TextRefusal(topic);
    if (refusal.empty() &&
        mosquitto_pub_topic_check2(topic.constData(), static_cast<size_t>(topic.size())) != MOSQ_ERR_SUCCESS)
        refusal = "holds + or #, MQTT's wildcards";
    return refusal;
}

std::string UserNameRefusal(const QByteArray& name) { return TextRefusal(name); }
