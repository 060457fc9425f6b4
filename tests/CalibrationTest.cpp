#include "cycle/Calibration.h"
#include "os/DecimalText.h"
#include "util/UnderEachLocale.h"

#include <gtest/gtest.h>

namespace {

Reading SentAs(double sent, float value) {
    Reading reading;
    reading.Negative = sent < 0;
    reading.Sent = sent;
    reading.Value = value;
    return reading;
}

// The sensor's value through the line, rounded half away from zero at the second decimal, as the
// files show it; the value charted cut to tenths from that text, and the sensor's own beside it.
TEST(Calibration, CorrectsThenRoundsToTheHundredthsTheFilesShow) {
    const struct {
        double Sent;
        float SentValue;
        Calibration Line;
        const char* Text;
        float Value;
        bool Negative;
    } cases[] = {
        {23.5, 23.5f, {1, -1.25}, "22.25", 22.2f, false},   {23.9375, 23.9f, {1, -1.25}, "22.69", 22.6f, false},
        {23.505, 23.5f, {1, 0}, "23.51", 23.5f, false},  // 23.50499... as a double
        {23.505, 23.5f, {1, -1.25}, "22.26", 22.2f, false}, {-23.505, -23.5f, {1, 0}, "-23.51", -23.5f, true},
        {23.9949, 23.9f, {1, 0}, "23.99", 23.9f, false},    {23.995, 23.9f, {1, 0}, "24.00", 24.0f, false},
        {-5.5, -5.5f, {1, -1.25}, "-6.75", -6.7f, true},    // cut toward zero, as the sensor's own
        {-0.5, -0.5f, {1, 0.504}, "0.00", 0.0f, false},     // 0.004
        {0.0625, 0.0f, {1, -0.066}, "0.00", 0.0f, false},   // -0.0035: no minus before a zero
        {0.0625, 0.0f, {1, -0.0675}, "-0.01", 0.0f, true},  // -0.005
        {0.0, 0.0f, {1, 21}, "21.00", 21.0f, false},        {23.5, 23.5f, {1.1, -1}, "24.85", 24.8f, false},
        {-5.0, -5.0f, {1.1, -1}, "-6.50", -6.5f, true},     {255.9375, 255.9f, {1, 50}, "305.94", 305.9f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        const Reading reading = Calibrated(SentAs(c.Sent, c.SentValue), c.Line);
        EXPECT_EQ(reading.ReadingText, c.Text);
        EXPECT_EQ(reading.Value, c.Value);
        EXPECT_EQ(reading.Negative, c.Negative);
        EXPECT_EQ(reading.Raw, c.SentValue);
        EXPECT_EQ(reading.Sent, c.Sent);
    }
}

// What KORVELIN.ini may hold as a number, read the same whatever decimal sign the user's locale has.
TEST(DecimalText, PointOrCommaAndNothingElse) {
    const std::string Beyond = "1" + std::string(400, '0');  // no double holds it
    const struct {
        const char* Text;
        std::optional<double> Number;
    } cases[] = {
        {"-1.25", -1.25}, {"1,5", 1.5},  {"+2", 2},   {".5", 0.5},  {"-,5", -0.5},
        {"3.", 3},        {"0", 0},      {"", {}},    {"-", {}},    {".", {}},
        {"1.2.3", {}},    {"1,2.3", {}}, {"1e2", {}}, {"0x10", {}}, {"inf", {}},
        {"nan", {}},      {"1 5", {}},   {" 1", {}},  {"--1", {}},  {Beyond.c_str(), {}},
        {"1-", {}},
    };
    UnderEachLocale([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Text);
            EXPECT_EQ(ParseDecimal(c.Text), c.Number);
        }
    });
}

// What the program writes of such a number: the digits that read back as it, with a point.
TEST(DecimalText, ShortestWithAPointAndNoExponent) {
    const struct {
        double Number;
        const char* Text;
    } cases[] = {
        {30, "30"},
        {30.5, "30.5"},
        {-5.25, "-5.25"},
        {0.1, "0.1"},
        {-0.0, "0"},
        {2147483647, "2147483647"},
        {1e11, "100000000000"},
        {30.0625, "30.0625"},
        {1e-7, "0.0000001"},
        {*ParseDecimal("30,50"), "30.5"},
    };
    UnderEachLocale([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Text);
            EXPECT_EQ(DecimalText(c.Number), c.Text);
        }
    });
}

}  // namespace
