#include "cycle/CycleSettings.h"
#include "http/MetricsText.h"
#include "http/ReadingJson.h"
#include "mqtt/MqttMessages.h"
#include "settings/SensorNameReader.h"
#include "util/FormFixture.h"
#include "util/ShownSnapshot.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sstream>

namespace {

// What may name a sensor: a name goes into MQTT topics, so the separator and the wildcards, blanks
// and anything Home Assistant's ids refuse never pass.
TEST(SensorName, OnlyAsciiLettersDigitsHyphensAndUnderscoresUpTo32) {
    const struct {
        QString Name;
        bool Accepted;
    } cases[] = {
        {QStringLiteral(""), true},
        {QStringLiteral("fridge"), true},
        {QStringLiteral("Rack-intake_2"), true},
        {QString(32, u'x'), true},
        {QString(33, u'x'), false},
        {QStringLiteral("fridge/freezer"), false},
        {QStringLiteral("a+"), false},
        {QStringLiteral("#"), false},
        {QStringLiteral("two words"), false},
        {QStringLiteral("fridge\n"), false},
        {QStringLiteral("холодильник"), false},
        {QStringLiteral("caf\u00e9"), false},
        {QStringLiteral("\u0661"), false},
        {QStringLiteral("a.b"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(SensorNameRefusal(c.Name).empty(), c.Accepted);
    }
}

// The name from KORVELIN.ini into the settings, and what it changes: the default topic, not one the
// file names. A refused name keeps MQTT and the metrics file off, where they would carry no name and
// take the unnamed sensor's topic and file; the page on its own port goes on.
TEST(SensorName, TheNameInTheSettings) {
    const struct {
        const char* Mqtt;
        std::string Sensor;
        const char* Name;
        const char* Topic;  // nullptr: no MQTT
        const char* MetricsFile;
        size_t Complaints;
    } cases[] = {
        {"", "", "", "korvelin/pc", "/tmp/k.prom", 0},
        {"", "[SENSOR]\nName=", "", "korvelin/pc", "/tmp/k.prom", 0},
        {"", "[sensor]\nname=fridge", "fridge", "korvelin/pc/fridge", "/tmp/k.prom", 0},
        {"", "[SENSOR]\nName=\"rack-2\"", "rack-2", "korvelin/pc/rack-2", "/tmp/k.prom", 0},
        {"Topic=home/cold\n", "[SENSOR]\nName=fridge", "fridge", "home/cold", "/tmp/k.prom", 0},
        {"", "[SENSOR]\nName=fridge/#", "", nullptr, "", 1},
        {"", "[SENSOR]\nName=" + std::string(33, 'n'), "", nullptr, "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sensor);
        const std::string ini = std::string("[MQTT]\nHost=broker\n") + c.Mqtt +
                                "[HTTP]\nListen=9101\n[METRICS]\nTextFile=/tmp/k.prom\n" + c.Sensor;
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(ini), "", QStringLiteral("pc"));
        EXPECT_EQ(s.Name, c.Name);
        ASSERT_EQ(s.Mqtt.has_value(), c.Topic != nullptr);
        if (s.Mqtt) {
            EXPECT_EQ(s.Mqtt->Topic, c.Topic);
            EXPECT_EQ(s.Mqtt->Name, c.Name);
        }
        EXPECT_EQ(s.MetricsTextFile, c.MetricsFile);
        EXPECT_TRUE(s.HttpListen.has_value());
        ASSERT_EQ(s.Complaints.size(), c.Complaints);
        if (c.Complaints) {
            EXPECT_EQ(s.Complaints[0].rfind("[SENSOR] Name \"", 0), 0u) << s.Complaints[0];
        }
    }
}

// Two sensors of one model on one machine are two entities in Home Assistant, and one named sensor
// stays the same entity whichever device it is; without a name the ids are the device's, as ever.
TEST(SensorName, EveryMqttIdAndTheDeviceNameCarryTheName) {
    const auto sensor = [](const char* name, uint16_t productId) {
        return SensorDescription{QStringLiteral("Thermo"), QStringLiteral("Acme"), 0x16c0, productId,
                                 QString::fromLatin1(name)};
    };
    const struct {
        SensorDescription Sensor;
        const char* Id;
        const char* Device;
    } cases[] = {
        {sensor("", 0x05df), "korvelin_cellar_pc_16c0_05df", "Korvelin cellar-pc"},
        {sensor("fridge", 0x05df), "korvelin_cellar_pc_fridge", "Korvelin cellar-pc fridge"},
        {sensor("fridge", 0x1234), "korvelin_cellar_pc_fridge", "Korvelin cellar-pc fridge"},
        {sensor("cold-1", 0x05df), "korvelin_cellar_pc_cold-1", "Korvelin cellar-pc cold-1"},
        {sensor("cold_1", 0x05df), "korvelin_cellar_pc_cold_1", "Korvelin cellar-pc cold_1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        const QString machine = QStringLiteral("cellar-pc");
        EXPECT_EQ(SensorObjectId(c.Sensor, machine), c.Id);
        EXPECT_EQ(DeviceName(c.Sensor, machine), c.Device);
        const QString topic = QStringLiteral("korvelin/cellar-pc/") + c.Sensor.Name;
        const QJsonObject config = QJsonDocument::fromJson(DiscoveryConfig(c.Sensor, machine, topic)).object();
        EXPECT_EQ(config["unique_id"].toString(), c.Id);
        EXPECT_EQ(config["state_topic"].toString(), topic + "/state");
        EXPECT_EQ(config["availability_topic"].toString(), topic + "/availability");
        const QJsonObject device = config["device"].toObject();
        EXPECT_EQ(device["name"].toString(), c.Device);
        EXPECT_EQ(device["identifiers"].toArray(), QJsonArray{QString::fromLatin1(c.Id)});
    }
}

// Every sample of every family gets the label first, also those with labels of their own, so that one
// Grafana query per name finds all of one sensor; without a name no sample has it.
TEST(SensorName, EveryMetricCarriesTheSensorLabel) {
    for (const bool stale : {false, true}) {
        CycleSnapshot s = ShownSnapshot(23.5f, "23.50");
        s.Stale = stale;
        s.Name = QStringLiteral("fridge");
        std::istringstream lines(MetricsText(s));
        size_t samples = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with('#'))
                continue;
            ++samples;
            const size_t brace = line.find('{');
            ASSERT_NE(brace, std::string::npos) << line;
            const std::string label = "{sensor=\"fridge\"";
            EXPECT_EQ(line.substr(brace, label.size()), label) << line;
            EXPECT_TRUE(line[brace + label.size()] == '}' || line[brace + label.size()] == ',') << line;
        }
        EXPECT_EQ(samples, stale ? 7u : 8u);
        EXPECT_NE(MetricsText(s).find("korvelin_sensor_info{sensor=\"fridge\",vendor_id=\"5824\",product_id=\"1503\","),
                  std::string::npos);
        s.Name.clear();
        EXPECT_EQ(MetricsText(s).find("sensor="), std::string::npos);
    }
}

// The page's title takes the name from /api/reading; without one the answer is the same as ever.
TEST(SensorName, TheReadingForThePageNamesTheSensor) {
    CycleSnapshot s = ShownSnapshot(23.5f, "23.50");
    EXPECT_FALSE(QJsonDocument::fromJson(ReadingJson(s)).object().contains(QStringLiteral("name")));
    s.Name = QStringLiteral("freezer");
    EXPECT_EQ(QJsonDocument::fromJson(ReadingJson(s)).object()[QStringLiteral("name")], QStringLiteral("freezer"));
}

// The window publishes under the name as the service does, and shows what it always showed.
using NamedWindow = FormTest;
TEST_F(NamedWindow, PublishesTheNameAndShowsWhatItAlwaysShowed) {
    WriteSettings("[SENSOR]\r\nName=fridge\r\n[TIMERS]\r\nAutoHide=0\r\n[METRICS]\r\nTextFile=k.prom\r\n");
    Start();
    Plug("thermometer");
    Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvelin"));
    const QByteArray metrics = ReadWorkFile("k.prom");
    EXPECT_TRUE(metrics.contains("\nkorvelin_temperature_celsius{sensor=\"fridge\"} 23.5\n")) << metrics.toStdString();
}

}  // namespace
