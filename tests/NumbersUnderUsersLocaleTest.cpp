/*
 * Runs the state message, the reading and history JSON and the metrics text under locales with a
 * decimal comma, and looks for each number in the exact form a parser expects. The same value goes
 * through all four writers, so one that formats by the locale shows up beside the others.
 */
#include "http/MetricsText.h"
#include "http/ReadingJson.h"
#include "mqtt/MqttMessages.h"
#include "os/ShortestDecimal.h"
#include "util/HistoryOf.h"
#include "util/ShownSnapshot.h"
#include "util/UsersLocale.h"

#include <gtest/gtest.h>
#include <QTimeZone>

namespace {

// Every number another program reads is written with a point, whatever decimal sign the user's
// locale has: Home Assistant, Prometheus and the page read JSON and metrics text, never Russian.
class NumbersUnderUsersLocale : public ::testing::TestWithParam<const char*> {};

// 1236233223 is 5 March 2009, 06:07:03 UTC, the same moment as the 09:07:03 at UTC+3 that the
// tests pass to StateMessage.
CycleSnapshot Shown(float value, const char* text) {
    CycleSnapshot s = ShownSnapshot(value, text);
    s.History = HistoryOf({{1236233223, value}});
    return s;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_P(NumbersUnderUsersLocale, ReadingsKeepTheirDecimalPoint) {
    // Set before anything is formatted; a locale that could not be set ends the test, which would
    // otherwise pass without having met a comma.
    const UsersLocale locale(GetParam());
    ASSERT_EQ(locale.Error(), "");
    const QDateTime time(QDate(2009, 3, 5), QTime(9, 7, 3), QTimeZone(3 * 3600));
    const struct {
        float Value;
        const char* Text;
        // Compared as a double: 10.2f merely widened is 10.1999998..., which is not equal to 10.2.
        double Decimal;
        // Follows Value and not Text: 10.2f shown as "10.25" is written 10.2. Minus zero equals
        // 0.0 as a Decimal, so only this text shows that its sign is dropped.
        std::string Written;
    } cases[] = {
        {23.5f, "23.50", 23.5, "23.5"}, {-5.5f, "-5.50", -5.5, "-5.5"},     {10.2f, "10.25", 10.2, "10.2"},
        {23.9f, "23.93", 23.9, "23.9"}, {-0.0f, "-0.06", 0.0, "0"},         {255.0f, "255.0", 255.0, "255"},
        {0.1f, "0.12", 0.1, "0.1"},     {-40.9f, "-40.93", -40.9, "-40.9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(ShortestDecimal(c.Value), c.Decimal);
        const std::string state = StateMessage(c.Value, QString::fromLatin1(c.Text), time).toStdString();
        // The comma after the number is part of what is sought, so that 23.50 or 23.5000001 does
        // not pass for 23.5.
        EXPECT_TRUE(Holds(state, "{\"temperature\":" + c.Written + ",")) << state;
        const CycleSnapshot s = Shown(c.Value, c.Text);
        const std::string reading = ReadingJson(s).toStdString();
        EXPECT_TRUE(Holds(reading, ",\"temperature\":" + c.Written + ",")) << reading;
        EXPECT_EQ(HistoryJson(s, 0).toStdString(),
                  "{\"points\":[[1236233223," + c.Written + "]],\"oldest\":1,\"last\":1,\"more\":false}");
        EXPECT_TRUE(Holds(MetricsText(s), "\nkorvelin_temperature_celsius " + c.Written + "\n"));
    }
}

TEST_P(NumbersUnderUsersLocale, ACalibratedReadingsRawValueKeepsItsDecimalPoint) {
    const UsersLocale locale(GetParam());
    ASSERT_EQ(locale.Error(), "");
    const QDateTime time(QDate(2009, 3, 5), QTime(9, 7, 3), QTimeZone(3 * 3600));
    // With a fourth argument the message opens with the raw value; without one, as in the test
    // above, it opens with the temperature.
    EXPECT_TRUE(Holds(StateMessage(22.2f, QStringLiteral("22.25"), time, 23.5f).toStdString(), "{\"raw\":23.5,"));
    CycleSnapshot s = Shown(22.2f, "22.25");
    s.Raw = -10.2f;
    EXPECT_TRUE(Holds(ReadingJson(s).toStdString(), ",\"raw\":-10.2,"));
    EXPECT_TRUE(Holds(MetricsText(s), "\nkorvelin_raw_temperature_celsius -10.2\n"));
}

// Test names may hold only letters, digits and underscores, so "ru_RU.UTF-8" is cut to "ru_RU".
INSTANTIATE_TEST_SUITE_P(RussianAndGerman, NumbersUnderUsersLocale, ::testing::Values("ru_RU.UTF-8", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 5); });

}  // namespace
