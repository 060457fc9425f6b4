#include "mqtt/MqttNames.h"

#include <cstdint>

namespace {

constexpr qsizetype LongestText = 65535;  // MQTT's texts carry a 16-bit length

// MQTT's rule for its UTF-8 texts as libmosquitto holds to it: well-formed, shortest form, no
// surrogates, and none of the control characters (C0, DEL, C1) or non-characters the standard says a
// text should not hold.
bool MqttAllows(char32_t c) {
    if (c <= 0x1f || (c >= 0x7f && c <= 0x9f))
        return false;
    if (c >= 0xd800 && c <= 0xdfff)
        return false;
    if ((c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe)
        return false;
    return c <= 0x10ffff;
}

bool WellFormedForMqtt(const QByteArray& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const uint8_t lead = bytes[i];
        int length = 0;
        char32_t c = 0;
        char32_t shortest = 0;
        if (lead < 0x80) {
            length = 1, c = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            length = 2, c = lead & 0x1f, shortest = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            length = 3, c = lead & 0x0f, shortest = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            length = 4, c = lead & 0x07, shortest = 0x10000;
        } else {
            return false;
        }
        if (size - i < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;
            c = (c << 6) | (bytes[i + k] & 0x3f);
        }
        if (c < shortest || !MqttAllows(c))
            return false;
        i += length;
    }
    return true;
}

std::string TextRefusal(const QByteArray& text) {
    if (text.size() > LongestText)
        return "longer than the 65535 bytes MQTT allows";
    if (!WellFormedForMqtt(text))
        return "holds a control character or a non-character (such as U+FFFE), which MQTT does not allow";
    return {};
}

}  // namespace

std::string TopicRefusal(const QByteArray& topic) {
    std::string refusal = TextRefusal(topic);
    if (refusal.empty() && (topic.contains('+') || topic.contains('#')))
        refusal = "holds + or #, MQTT's wildcards";
    return refusal;
}

std::string UserNameRefusal(const QByteArray& name) { return TextRefusal(name); }
