#include "mqtt/MqttNames.h"

#include <gtest/gtest.h>
#include <mosquitto.h>
#include <string>

namespace {

std::string Utf8(char32_t c) {
    std::string bytes;
    if (c < 0x80) {
        bytes += static_cast<char>(c);
    } else if (c < 0x800) {
        bytes += static_cast<char>(0xc0 | (c >> 6));
        bytes += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        bytes += static_cast<char>(0xe0 | (c >> 12));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        bytes += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        bytes += static_cast<char>(0xf0 | (c >> 18));
        bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        bytes += static_cast<char>(0x80 | (c & 0x3f));
    }
    return bytes;
}

// With MQTT's 16-bit length, which libmosquitto checks only when it sends.
bool LibmosquittoTakesText(const std::string& text) {
    return text.size() <= 65535 &&
           mosquitto_validate_utf8(text.data(), static_cast<int>(text.size())) == MOSQ_ERR_SUCCESS;
}

bool LibmosquittoTakesTopic(const std::string& topic) {
    return LibmosquittoTakesText(topic) && mosquitto_pub_topic_check2(topic.data(), topic.size()) == MOSQ_ERR_SUCCESS;
}

// The settings are checked without libmosquitto, which is loaded only with MQTT on: our check must
// refuse exactly what libmosquitto refuses, for every code point between two letters.
TEST(MqttNames, EveryCodePointAsLibmosquittoTakesIt) {
    for (char32_t c = 0; c <= 0x10ffff; ++c) {
        if (c >= 0xd800 && c <= 0xdfff)
            continue;
        const std::string text = "a" + Utf8(c) + "b";
        ASSERT_EQ(UserNameRefusal(QByteArray::fromStdString(text)).empty(), LibmosquittoTakesText(text))
            << "U+" << std::hex << static_cast<uint32_t>(c);
        ASSERT_EQ(TopicRefusal(QByteArray::fromStdString(text)).empty(), LibmosquittoTakesTopic(text))
            << "U+" << std::hex << static_cast<uint32_t>(c);
    }
}

TEST(MqttNames, MalformedBytesAndWildcardsAsLibmosquittoTakesThem) {
    const std::string cases[] = {
        "",
        "home/cellar",
        "\xc0\xaf",              // overlong "/"
        "\xe0\x80\xaf",          // overlong "/", three bytes
        "\xf0\x80\x80\xaf",      // overlong "/", four bytes
        "\xed\xa0\x80",          // a surrogate
        "\xf4\x90\x80\x80",      // beyond U+10FFFF
        "\xf8\x88\x80\x80\x80",  // five bytes
        "\x80",                  // a continuation alone
        "a\xd0",                 // cut short at the end
        "\xe2\x82",
        "\xd0\x41",  // a lead without its continuation
        std::string("a\0b", 3),
        "home/+",
        "#",
        "a/#/b",
        "$SYS/x",
        "\xd0\x94\xd0\xb0\xd1\x87\xd0\xb0",  // Дача
        std::string(65535, 'a'),
        std::string(65536, 'a'),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.size() > 40 ? std::to_string(text.size()) + " bytes" : text);
        EXPECT_EQ(UserNameRefusal(QByteArray::fromStdString(text)).empty(), LibmosquittoTakesText(text));
        // libmosquitto 2.0.11 (Debian 12) takes an empty topic, later releases refuse it; the reading
        // topics are never empty.
        if (!text.empty()) {
            EXPECT_EQ(TopicRefusal(QByteArray::fromStdString(text)).empty(), LibmosquittoTakesTopic(text));
        }
    }
}

}  // namespace
