#include "http/MetricsText.h"
#include "http/ReadingJson.h"
#include "util/HistoryOf.h"
#include "util/ShownSnapshot.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

CycleSnapshot Shown(float value, const char* text) {
    CycleSnapshot s = ShownSnapshot(value, text);
    s.ReadingsTotal = 7;
    s.FileWriteFailuresTotal = 2;
    s.SensorReadFailuresTotal = 1;
    s.TicksSkippedTotal = 4;
    return s;
}

TEST(MetricsText, AReadingWithEveryFamily) {
    EXPECT_EQ(
        MetricsText(Shown(23.5f, "23.50")),
        "# HELP korvelin_temperature_celsius Temperature of the last reading, cut to tenths.\n"
        "# TYPE korvelin_temperature_celsius gauge\n"
        "korvelin_temperature_celsius 23.5\n"
        "# HELP korvelin_sensor_present 1 while a reading is shown, 0 otherwise.\n"
        "# TYPE korvelin_sensor_present gauge\n"
        "korvelin_sensor_present 1\n"
        "# HELP korvelin_sensor_info The watched device, by its ids and strings.\n"
        "# TYPE korvelin_sensor_info gauge\n"
        "korvelin_sensor_info{vendor_id=\"5824\",product_id=\"1503\",vendor=\"Korvelin\",product=\"Термометр\"} 1\n"
        "# HELP korvelin_last_reading_timestamp_seconds When the last reading was taken.\n"
        "# TYPE korvelin_last_reading_timestamp_seconds gauge\n"
        "korvelin_last_reading_timestamp_seconds 1236233223\n"
        "# HELP korvelin_readings_total Valid readings since the start.\n"
        "# TYPE korvelin_readings_total counter\n"
        "korvelin_readings_total 7\n"
        "# HELP korvelin_file_write_failures_total Writes of KORVELIN.dat or KORVELIN.csv that failed since "
        "the start.\n"
        "# TYPE korvelin_file_write_failures_total counter\n"
        "korvelin_file_write_failures_total 2\n"
        "# HELP korvelin_sensor_read_failures_total Reads of the device that gave no valid report since the "
        "start.\n"
        "# TYPE korvelin_sensor_read_failures_total counter\n"
        "korvelin_sensor_read_failures_total 1\n"
        "# HELP korvelin_ticks_skipped_total Reading ticks that asked nothing because the previous read was "
        "still outstanding.\n"
        "# TYPE korvelin_ticks_skipped_total counter\n"
        "korvelin_ticks_skipped_total 4\n");
}

// The temperature is there only while a reading is shown and not stale; the device only while one is
// watched; the last reading's time always, so that Prometheus can tell a stale reading's age.
TEST(MetricsText, WhatEachStateHolds) {
    const struct {
        SensorState State;
        bool Stale;
        bool WithSensor;
        const char* Present;
        bool Temperature;
    } cases[] = {
        {SensorState::NoDevice, false, false, "korvelin_sensor_present 0\n", false},
        {SensorState::Connecting, false, true, "korvelin_sensor_present 0\n", false},
        {SensorState::SensorAbsent, false, true, "korvelin_sensor_present 0\n", false},
        {SensorState::Reading, false, true, "korvelin_sensor_present 1\n", true},
        {SensorState::Reading, true, true, "korvelin_sensor_present 0\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.State) * 2 + c.Stale);
        CycleSnapshot s = Shown(-0.0f, "-0.06");
        s.State = c.State;
        s.Stale = c.Stale;
        if (!c.WithSensor)
            s.Sensor.reset();
        const std::string text = MetricsText(s);
        EXPECT_NE(text.find(c.Present), std::string::npos);
        EXPECT_EQ(text.find("korvelin_temperature_celsius 0\n") != std::string::npos, c.Temperature) << text;
        EXPECT_EQ(text.find("korvelin_sensor_info{") != std::string::npos, c.WithSensor);
        EXPECT_NE(text.find("korvelin_last_reading_timestamp_seconds 1236233223\n"), std::string::npos);
    }
}

// With an alarm set up, one sample for each alarm that can be raised and the limits as gauges,
// after every family that was there before, which keep their bytes.
TEST(MetricsText, TheAlarmAndItsLimitsOnlyWhenSetUp) {
    const std::string without = MetricsText(Shown(31.5f, "31.50"));
    const struct {
        SnapshotAlarm Alarm;
        const char* Families;
    } cases[] = {
        {{30, 10, 0, QStringLiteral("high")},
         "# HELP korvelin_alarm 1 while the alarm of the limit is raised, 0 otherwise.\n"
         "# TYPE korvelin_alarm gauge\n"
         "korvelin_alarm{limit=\"high\"} 1\n"
         "korvelin_alarm{limit=\"low\"} 0\n"
         "# HELP korvelin_alarm_limit_celsius The alarm's limits in degrees Celsius.\n"
         "# TYPE korvelin_alarm_limit_celsius gauge\n"
         "korvelin_alarm_limit_celsius{limit=\"high\"} 30\n"
         "korvelin_alarm_limit_celsius{limit=\"low\"} 10\n"},
        {{{}, -5, 120, QStringLiteral("stale")},
         "# HELP korvelin_alarm 1 while the alarm of the limit is raised, 0 otherwise.\n"
         "# TYPE korvelin_alarm gauge\n"
         "korvelin_alarm{limit=\"low\"} 0\n"
         "korvelin_alarm{limit=\"stale\"} 1\n"
         "# HELP korvelin_alarm_limit_celsius The alarm's limits in degrees Celsius.\n"
         "# TYPE korvelin_alarm_limit_celsius gauge\n"
         "korvelin_alarm_limit_celsius{limit=\"low\"} -5\n"
         "# HELP korvelin_alarm_stale_limit_seconds Seconds without a valid reading that raise the stale alarm.\n"
         "# TYPE korvelin_alarm_stale_limit_seconds gauge\n"
         "korvelin_alarm_stale_limit_seconds 120\n"},
        {{30.5, -0.25, 0, QStringLiteral("ok")},
         "# HELP korvelin_alarm 1 while the alarm of the limit is raised, 0 otherwise.\n"
         "# TYPE korvelin_alarm gauge\n"
         "korvelin_alarm{limit=\"high\"} 0\n"
         "korvelin_alarm{limit=\"low\"} 0\n"
         "# HELP korvelin_alarm_limit_celsius The alarm's limits in degrees Celsius.\n"
         "# TYPE korvelin_alarm_limit_celsius gauge\n"
         "korvelin_alarm_limit_celsius{limit=\"high\"} 30.5\n"
         "korvelin_alarm_limit_celsius{limit=\"low\"} -0.25\n"},
        {{{}, {}, 60, QStringLiteral("ok")},
         "# HELP korvelin_alarm 1 while the alarm of the limit is raised, 0 otherwise.\n"
         "# TYPE korvelin_alarm gauge\n"
         "korvelin_alarm{limit=\"stale\"} 0\n"
         "# HELP korvelin_alarm_stale_limit_seconds Seconds without a valid reading that raise the stale alarm.\n"
         "# TYPE korvelin_alarm_stale_limit_seconds gauge\n"
         "korvelin_alarm_stale_limit_seconds 60\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Families);
        CycleSnapshot s = Shown(31.5f, "31.50");
        s.Alarm = c.Alarm;
        EXPECT_EQ(MetricsText(s), without + c.Families);
    }
}

TEST(MetricsText, LabelValuesEscaped) {
    const struct {
        const char* Raw;
        const char* Escaped;
    } cases[] = {
        {"plain", "plain"},
        {"a\"b", "a\\\"b"},
        {"a\\b", "a\\\\b"},
        {"a\nb", "a\\nb"},
        {"\\\"\n", "\\\\\\\"\\n"},
        {"tab\tand\rcr", "tab\tand\rcr"},
        {"} 1\nkorvelin_readings_total 99", "} 1\\nkorvelin_readings_total 99"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapedLabelValue(c.Raw), c.Escaped) << c.Raw;

    CycleSnapshot s = Shown(1.0f, "1.0");
    s.Sensor->Product = QStringLiteral("x\"} 1\nkorvelin_readings_total 99\n#");
    const std::string text = MetricsText(s);
    EXPECT_NE(text.find("product=\"x\\\"} 1\\nkorvelin_readings_total 99\\n#\"} 1\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\nkorvelin_readings_total 99"), std::string::npos);
}

// Asked 8 s after the last reading was taken.
TEST(ReadingJson, EachStateAsThePageShowsIt) {
    const struct {
        SensorState State;
        bool Stale;
        const char* Json;
    } cases[] = {
        {SensorState::NoDevice, false,
         R"({"age":8,"caption":"нет USB-датчика","sensor":null,"stale":false,"temperature":null,"text":null,"time":null})"},
        {SensorState::Connecting, false,
         R"({"age":8,"caption":"Соединение...","sensor":{"product":"Термометр","product_id":1503,"vendor":"Korvelin","vendor_id":5824},"stale":false,"temperature":null,"text":null,"time":null})"},
        {SensorState::SensorAbsent, false,
         R"({"age":8,"caption":"нет сенсора","sensor":{"product":"Термометр","product_id":1503,"vendor":"Korvelin","vendor_id":5824},"stale":false,"temperature":null,"text":null,"time":null})"},
        {SensorState::Reading, false,
         R"({"age":8,"caption":"10.25°C","sensor":{"product":"Термометр","product_id":1503,"vendor":"Korvelin","vendor_id":5824},"stale":false,"temperature":10.2,"text":"10.25","time":"2009-03-05T09:07:03+03:00"})"},
        {SensorState::Reading, true,
         R"({"age":8,"caption":"нет данных","sensor":{"product":"Термометр","product_id":1503,"vendor":"Korvelin","vendor_id":5824},"stale":true,"temperature":null,"text":null,"time":null})"},
    };
    for (const auto& c : cases) {
        CycleSnapshot s = Shown(10.2f, "10.25");
        s.State = c.State;
        s.Stale = c.Stale;
        if (c.State == SensorState::NoDevice)
            s.Sensor.reset();
        EXPECT_EQ(ReadingJson(s, 1236233231).toStdString(), c.Json);
    }
    CycleSnapshot none;
    EXPECT_EQ(QJsonDocument::fromJson(ReadingJson(none, 1236233231)).object()[QStringLiteral("age")].type(),
              QJsonValue::Null)
        << "an age before the first reading";
    EXPECT_EQ(QJsonDocument::fromJson(ReadingJson(Shown(1.0f, "1.0"), 1236233200)).object()[QStringLiteral("age")], 0)
        << "a reading from the future";
}

TEST(ReadingJson, HostileDeviceStringsStayStrings) {
    CycleSnapshot s = Shown(23.5f, "23.50");
    s.Sensor->Vendor = QStringLiteral("\"},\"temperature\":1,\"x\":\"\\\n\x01</script>");
    const QJsonObject reading = QJsonDocument::fromJson(ReadingJson(s)).object();
    EXPECT_EQ(reading[QStringLiteral("sensor")].toObject()[QStringLiteral("vendor")].toString(), s.Sensor->Vendor);
    EXPECT_EQ(reading[QStringLiteral("temperature")].toDouble(), 23.5);
}

TEST(ReadingJson, History) {
    CycleSnapshot s;
    EXPECT_EQ(HistoryJson(s, 0).toStdString(), R"({"points":[],"oldest":1,"last":0,"more":false})");
    s.History = HistoryOf({{1236233223, 23.5f}, {1236233225, -0.0f}, {1236233227, 10.2f}});
    EXPECT_EQ(HistoryJson(s, 0).toStdString(),
              R"({"points":[[1236233223,23.5],[1236233225,0],[1236233227,10.2]],"oldest":1,"last":3,"more":false})");
}

}  // namespace

namespace {

// A calibrated reading: the sensor's own value beside the corrected one, in metrics with its own HELP
// and TYPE and in the JSON as "raw", both only while the temperature is told; a reading without a
// calibration has neither (the tests above hold its bytes).
TEST(MetricsText, ACalibratedReadingTellsTheSensorsOwnValueBesideIt) {
    CycleSnapshot s = Shown(22.2f, "22.25");
    s.Raw = 23.5f;
    const std::string text = MetricsText(s);
    EXPECT_NE(text.find("korvelin_temperature_celsius 22.2\n"
                        "# HELP korvelin_raw_temperature_celsius Temperature of the last reading as the sensor "
                        "sent it, before [CALIBRATION], cut to tenths.\n"
                        "# TYPE korvelin_raw_temperature_celsius gauge\n"
                        "korvelin_raw_temperature_celsius 23.5\n"
                        "# HELP korvelin_sensor_present "),
              std::string::npos)
        << text;
    EXPECT_EQ(
        ReadingJson(s, 1236233231).toStdString(),
        R"({"age":8,"caption":"22.25°C","raw":23.5,"sensor":{"product":"Термометр","product_id":1503,"vendor":"Korvelin","vendor_id":5824},"stale":false,"temperature":22.2,"text":"22.25","time":"2009-03-05T09:07:03+03:00"})");

    s.Raw = -0.0f;
    EXPECT_NE(MetricsText(s).find("\nkorvelin_raw_temperature_celsius 0\n"), std::string::npos);
    EXPECT_NE(ReadingJson(s).indexOf(R"("raw":0,)"), -1);

    s.Stale = true;
    EXPECT_EQ(MetricsText(s).find("korvelin_raw_temperature_celsius"), std::string::npos);
    EXPECT_NE(ReadingJson(s).indexOf(R"("raw":null,)"), -1);
}

}  // namespace
