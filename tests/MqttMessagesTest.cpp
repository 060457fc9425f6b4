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

// Each alarm's binary sensor: its own id made from the temperature's, on the temperature's device,
// on while <Topic>/alarm says its word, and available whatever the availability topic says.
TEST(MqttMessages, AlarmBinarySensorsOnTheTemperaturesDevice) {
    const SensorDescription sensor{QStringLiteral("Термометр"), QStringLiteral("Korvelin"), 0x16c0, 0x05df, {}};
    const QJsonObject temperature =
        QJsonDocument::fromJson(DiscoveryConfig(sensor, "cellar-pc", "korvelin/cellar")).object();
    const struct {
        AlarmSensor Alarm;
        const char* Id;
        const char* Name;
        const char* DeviceClass;
        const char* Word;
    } cases[] = {
        {AlarmSensor::High, "korvelin_cellar_pc_16c0_05df_alarm_high", "High temperature", "heat", "high"},
        {AlarmSensor::Low, "korvelin_cellar_pc_16c0_05df_alarm_low", "Low temperature", "cold", "low"},
        {AlarmSensor::Stale, "korvelin_cellar_pc_16c0_05df_alarm_stale", "No reading", "problem", "stale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(AlarmObjectId(sensor, "cellar-pc", c.Alarm), c.Id);
        const QByteArray json = AlarmDiscoveryConfig(sensor, "cellar-pc", "korvelin/cellar", c.Alarm);
        EXPECT_EQ(
            json,
            QStringLiteral(R"({"device":%1,"device_class":"%2","name":"%3","state_topic":"korvelin/cellar/alarm",)"
                           R"("unique_id":"%4","value_template":"{{ 'ON' if value == '%5' else 'OFF' }}"})")
                .arg(QString::fromUtf8(QJsonDocument(temperature["device"].toObject()).toJson(QJsonDocument::Compact)),
                     c.DeviceClass, c.Name, c.Id, c.Word)
                .toUtf8());
    }
}

}  // namespace

namespace {

// A calibrated reading's state carries the sensor's own value as "raw", in the temperature's format.
TEST(MqttMessages, ACalibratedStateCarriesTheSensorsOwnValue) {
    const QDateTime time(QDate(2009, 3, 5), QTime(9, 7, 3), QTimeZone(3 * 3600));
    EXPECT_EQ(StateMessage(22.2f, QStringLiteral("22.25"), time, 23.5f),
              R"({"raw":23.5,"temperature":22.2,"text":"22.25","time":"2009-03-05T09:07:03+03:00"})");
    EXPECT_EQ(StateMessage(0.0f, QStringLiteral("0.00"), time, -0.0f),
              R"({"raw":0,"temperature":0,"text":"0.00","time":"2009-03-05T09:07:03+03:00"})");
    EXPECT_EQ(StateMessage(-6.7f, QStringLiteral("-6.75"), time, 10.2f),
              R"({"raw":10.2,"temperature":-6.7,"text":"-6.75","time":"2009-03-05T09:07:03+03:00"})");
}

}  // namespace
