#include "util/FormFixture.h"

#include "mqtt/MqttPublisher.h"
#include "settings/MqttSettingsReader.h"
#include "util/ExpectComplaint.h"

namespace {

TEST(MqttSettings, DefaultsAndLimits) {
    struct Case {
        const char* Ini;
        int Port;
        const char* Topic;
        bool Discovery;
        const char* Prefix;
        size_t Complaints = 0;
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
        {"Host=broker\nTopic=home/+/t\nDiscoveryPrefix=ha/#", 1883, "korvelin/pc", true, "homeassistant", 2},
        {"host=broker\ndiscovery=x", 1883, "korvelin/pc", true, "homeassistant"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        std::vector<std::string> complaints;
        const auto settings = ReadMqttSettings(ProfileReader::FromBytes(std::string("[mqtt]\n") + c.Ini),
                                               QStringLiteral("pc"), complaints);
        ASSERT_TRUE(settings);
        EXPECT_EQ(complaints.size(), c.Complaints);
        EXPECT_EQ(settings->Host, "broker");
        EXPECT_EQ(settings->Port, c.Port);
        EXPECT_EQ(settings->Topic, c.Topic);
        EXPECT_EQ(settings->Discovery, c.Discovery);
        EXPECT_EQ(settings->DiscoveryPrefix, c.Prefix);
    }
}

TEST(MqttSettings, CredentialsAndTextsInTheFilesCodePage) {
    std::vector<std::string> complaints;
    const auto settings = ReadMqttSettings(
        ProfileReader::FromBytes("[MQTT]\nHost=\"broker\"\nUser=\xc4\xe0\xf7\xe0\nPassword= 'a b' \nCAFile=ca.pem\n"),
        QStringLiteral("pc"), complaints);
    ASSERT_TRUE(settings);
    EXPECT_TRUE(complaints.empty());
    EXPECT_EQ(settings->Host, "broker");
    EXPECT_EQ(settings->User, QStringLiteral("Дача"));
    EXPECT_EQ(settings->Password, "a b");
    EXPECT_EQ(settings->CAFile, "ca.pem");
}

// What libmosquitto refuses for a topic (a control character, C1 controls, non-characters, the
// wildcards, also in the host name the default topic takes) or as a user name is told once; a topic
// or prefix then falls back, and with no usable topic or with a refused user nothing is published.
TEST(MqttSettings, WhatLibmosquittoRefusesIsToldOnce) {
    const struct {
        const char* Ini;  // UTF-8
        const char* Machine;
        const char* Topic;  // nullptr: nothing is published
        const char* Prefix;
        const char* Complaint;
    } cases[] = {
        {"Topic=home\tcellar", "pc", "korvelin/pc", "homeassistant",
         "[MQTT] Topic \"home\\x09cellar\" holds a control character"},
        {"Topic=home\x1b[2J", "pc", "korvelin/pc", "homeassistant", "[MQTT] Topic \"home\\x1b[2J\" holds a control"},
        {"Topic=home\u0085cellar", "pc", "korvelin/pc", "homeassistant", "holds a control character"},
        {"Topic=home\xef\xbf\xbe", "pc", "korvelin/pc", "homeassistant", "non-character (such as U+FFFE)"},
        {"Topic=home/#", "pc", "korvelin/pc", "homeassistant", "holds + or #"},
        {"Topic=home/+/cellar", "pc", "korvelin/pc", "homeassistant", "; publishing under \"korvelin/pc\" instead"},
        {"DiscoveryPrefix=ha\x7f", "pc", "korvelin/pc", "homeassistant",
         "[MQTT] DiscoveryPrefix \"ha\\x7f\" holds a control character"},
        {"", "pc#1", nullptr, "", "the default topic \"korvelin/pc#1\", made of the host name, holds + or #"},
        {"Topic=", "a+b", nullptr, "", "set [MQTT] Topic: nothing is published"},
        {"Topic=a\tb", "a+b", nullptr, "",
         "and the default \"korvelin/a+b\" holds + or #, MQTT's wildcards: nothing is published"},
        {"Topic=cellar", "pc#1", "cellar", "homeassistant", nullptr},
        {"User=kor\x1bvelin", "pc", nullptr, "", "[MQTT] User \"kor\\x1bvelin\" holds a control character"},
        {"User=kor\xef\xbf\xbf", "pc", nullptr, "", "nothing is published rather than anonymously"},
        {"User=Дача\nPassword=\t\x1b", "pc", "korvelin/pc", "homeassistant", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        std::vector<std::string> complaints;
        const auto settings =
            ReadMqttSettings(ProfileReader::FromBytes(std::string("\xef\xbb\xbf[MQTT]\nHost=broker\n") + c.Ini + "\n"),
                             QString::fromUtf8(c.Machine), complaints);
        if (c.Topic) {
            ASSERT_TRUE(settings);
            EXPECT_EQ(settings->Topic, QString::fromUtf8(c.Topic));
            EXPECT_EQ(settings->DiscoveryPrefix, QString::fromUtf8(c.Prefix));
        } else {
            EXPECT_FALSE(settings);
        }
        ExpectComplaint(complaints, c.Complaint);
    }
}

class MqttOff : public FormTest {};

// Without a broker to publish to, the program is the one the rest of the tests know.
TEST_F(MqttOff, WithoutAHostNothingIsPublished) {
    for (const char* ini : {"", "[MQTT]\nPort=1883\nTopic=t", "[MQTT]\nHost=\n"}) {
        SCOPED_TRACE(ini);
        form.reset();
        WriteSettings(ini);
        Start();
        EXPECT_EQ(form->Cycle.Mqtt, nullptr);
        std::vector<std::string> complaints;
        EXPECT_FALSE(ReadMqttSettings(ProfileReader::FromBytes(ini), QStringLiteral("pc"), complaints));
        EXPECT_TRUE(complaints.empty());
    }
}

}  // namespace
