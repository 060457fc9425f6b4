#include "mqtt/MqttMessages.h"

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace {

// The values of the decoding examples go out as the tenths they are, not as their double widening
// (10.2f is 10.199999809265137 as a double), and minus zero as 0.
TEST(MqttMessages, StateOfEachDecodingExample) {
    const QDateTime time(QDate(2009, 3, 5), QTime(9, 7, 3), QTimeZone(3 * 3600));
    const struct {
        float Value;
        const char* Text;
        const char* Json;
    } cases[] = {
        {23.5f, "23.50", R"({"temperature":23.5,"text":"23.50","time":"2009-03-05T09:07:03+03:00"})"},
        {23.0f, "23.06", R"({"temperature":23,"text":"23.06","time":"2009-03-05T09:07:03+03:00"})"},
        {23.9f, "23.93", R"({"temperature":23.9,"text":"23.93","time":"2009-03-05T09:07:03+03:00"})"},
        {-5.5f, "-5.50", R"({"temperature":-5.5,"text":"-5.50","time":"2009-03-05T09:07:03+03:00"})"},
        {-0.0f, "-0.06", R"({"temperature":0,"text":"-0.06","time":"2009-03-05T09:07:03+03:00"})"},
        {10.2f, "10.25", R"({"temperature":10.2,"text":"10.25","time":"2009-03-05T09:07:03+03:00"})"},
        {255.0f, "255.0", R"({"temperature":255,"text":"255.0","time":"2009-03-05T09:07:03+03:00"})"},
        {24.0f, "23.100", R"({"temperature":24,"text":"23.100","time":"2009-03-05T09:07:03+03:00"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(StateMessage(c.Value, QString::fromLatin1(c.Text), time), c.Json);
    }
}

TEST(MqttMessages, TimeAlwaysCarriesItsOffset) {
    const QDate day(2009, 3, 5);
    const QTime noon(12, 0, 0);
    EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, noon, QTimeZone::utc())), "2009-03-05T12:00:00+00:00");
    EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, noon, QTimeZone(-(4 * 3600 + 30 * 60)))), "2009-03-05T12:00:00-04:30");
    EXPECT_EQ(IsoTimeWithOffset(QDateTime(day, noon, QTimeZone(5 * 3600 + 45 * 60))), "2009-03-05T12:00:00+05:45");
}

// Host names may hold dots and hyphens, which Home Assistant's object ids may not.
TEST(MqttMessages, ObjectIdFromMachineAndIds) {
    const SensorDescription sensor{QStringLiteral("Термометр"), QStringLiteral("Korvelin"), 0x16c0, 0x05df, {}};
    EXPECT_EQ(SensorObjectId(sensor, QStringLiteral("cellar-pc.home")), "korvelin_cellar_pc_home_16c0_05df");
    // Only ASCII letters and digits: other scripts' digits and letters are no more allowed than dots.
    EXPECT_EQ(SensorObjectId(sensor, QStringLiteral("pc\u0661\u0663")), "korvelin_pc___16c0_05df");
    EXPECT_EQ(SensorObjectId(sensor, QStringLiteral("дача2")), "korvelin_____2_16c0_05df");
    const QJsonObject config = QJsonDocument::fromJson(DiscoveryConfig(sensor, "pc", "korvelin/pc")).object();
    EXPECT_EQ(config["device"].toObject()["model"].toString(), QStringLiteral("Термометр"));
    EXPECT_EQ(config["unit_of_measurement"].toString(), QStringLiteral("°C"));
}

}  // namespace
