#include "cycle/SensorReport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

std::array<uint8_t, 6> Report(uint8_t sign, uint8_t whole, uint8_t sixteenths, uint8_t m1 = 0x55, uint8_t m2 = 0xAA) {
    return {0, sign, whole, sixteenths, m1, m2};
}

TEST(SensorReport, DecodesValidReports) {
    struct Case {
        uint8_t Sign, Whole, Sixteenths;
        const char* Text;
        float Value;
    };
    const Case cases[] = {
        {0, 23, 8, "23.50", 23.5f},  {0, 23, 0, "23.0", 23.0f},    {0, 23, 1, "23.06", 23.0f},
        {0, 23, 15, "23.93", 23.9f}, {1, 5, 8, "-5.50", -5.5f},    {1, 0, 1, "-0.06", 0.0f},
        {2, 10, 4, "10.25", 10.2f},  {0, 255, 0, "255.0", 255.0f}, {0, 23, 16, "23.100", 24.0f},
        {1, 0, 8, "-0.50", -0.5f},   {0, 0, 0, "0.0", 0.0f},       {0, 255, 255, "255.1593", 270.9f},
    };
    for (const Case& c : cases) {
        const SensorReport report = DecodeSensorReport(Report(c.Sign, c.Whole, c.Sixteenths));
        SCOPED_TRACE(c.Text);
        ASSERT_EQ(report.Kind, ReportKind::Valid);
        EXPECT_EQ(report.Reading.ReadingText, QString::fromLatin1(c.Text));
        EXPECT_EQ(report.Reading.Value, c.Value);
        EXPECT_EQ(report.Reading.Negative, c.Sign == 1);
    }
}

TEST(SensorReport, HundredthsOfEverySixteenth) {
    const char* expected[] = {"0",  "06", "12", "18", "25", "31", "37", "43",
                              "50", "56", "62", "68", "75", "81", "87", "93"};
    for (uint8_t s = 0; s < 16; ++s)
        EXPECT_EQ(DecodeSensorReport(Report(0, 1, s)).Reading.ReadingText, QStringLiteral("1.") + expected[s]);
}

TEST(SensorReport, SortsSensorAbsentAndInvalidReports) {
    struct Case {
        std::array<uint8_t, 6> Bytes;
        ReportKind Kind;
    };
    const Case cases[] = {
        {Report(1, 255, 0), ReportKind::SensorAbsent},
        {Report(1, 255, 7, 0, 0), ReportKind::SensorAbsent},  // absent whatever the marker says
        {Report(0, 255, 0), ReportKind::Valid},               // 255 degrees without the sign flag
        {Report(2, 255, 0), ReportKind::Valid},
        {Report(0, 23, 8, 0x55, 0xAB), ReportKind::Invalid},
        {Report(0, 23, 8, 0xAA, 0x55), ReportKind::Invalid},
        {{0, 0, 0, 0, 0, 0}, ReportKind::Invalid},  // what a failed read leaves
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeSensorReport(c.Bytes).Kind, c.Kind);
}

}  // namespace
