#include "util/FormFixture.h"

#include "mqtt/MqttPublisher.h"
#include "settings/MqttSettingsReader.h"

namespace {

TEST(MqttSettings, DefaultsAndLimits) {
    struct Case {
        const char* Ini;
        int Port;
        const char* Topic;
        bool Discovery;
        const char* Prefix;
    };
    const Case cases[] = {
        {"Host=broker", 1883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nCAFile=/etc/ca.pem", 8883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nCAFile=/etc/ca.pem\nPort=1884", 1884, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nPort=0x22B3", 8883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nPort=0", 1883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nPort=65536", 1883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nPort=18 83", 1883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nTopic=home/cellar\nDiscovery=0\nDiscoveryPrefix=ha", 1883, "home/cellar", false, "ha"},
        {"Host=broker\nTopic=\nDiscovery=2\nDiscoveryPrefix=", 1883, "korvelin/pc", true, "homeassistant"},
        {"Host=broker\nTopic=home/+/t\nDiscoveryPrefix=ha/#", 1883, "korvelin/pc", true, "homeassistant"},
        {"host=broker\ndiscovery=x", 1883, "korvelin/pc", true, "homeassistant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        const auto settings =
            ReadMqttSettings(ProfileReader::FromBytes(std::string("[mqtt]\n") + c.Ini), QStringLiteral("pc"));
        ASSERT_TRUE(settings);
        EXPECT_EQ(settings->Host, "broker");
        EXPECT_EQ(settings->Port, c.Port);
        EXPECT_EQ(settings->Topic, c.Topic);
        EXPECT_EQ(settings->Discovery, c.Discovery);
        EXPECT_EQ(settings->DiscoveryPrefix, c.Prefix);
    }
}

TEST(MqttSettings, CredentialsAndTextsInTheFilesCodePage) {
    const auto settings = ReadMqttSettings(
        ProfileReader::FromBytes("[MQTT]\nHost=\"broker\"\nUser=\xc4\xe0\xf7\xe0\nPassword= 'a b' \nCAFile=ca.pem\n"),
        QStringLiteral("pc"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->Host, "broker");
    EXPECT_EQ(settings->User, QStringLiteral("Дача"));
    EXPECT_EQ(settings->Password, "a b");
    EXPECT_EQ(settings->CAFile, "ca.pem");
}

class MqttOff : public FormTest {};

// Without a broker to publish to, the program is the one the rest of the tests know.
TEST_F(MqttOff, WithoutAHostNothingIsPublished) {
    for (const char* ini : {"", "[MQTT]\nPort=1883\nTopic=t", "[MQTT]\nHost=\n"}) {
        SCOPED_TRACE(ini);
        form.reset();
        WriteSettings(ini);
        Start();
        EXPECT_EQ(form->Mqtt, nullptr);
        EXPECT_FALSE(ReadMqttSettings(ProfileReader::FromBytes(ini), QStringLiteral("pc")));
    }
}

}  // namespace
