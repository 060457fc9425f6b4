/*
 * Runs the form against a simulated sensor and clock and checks what a reading leaves behind in
 * the label, tray hint, chart, time stamp and timer. A test starts the form, plugs in a sensor
 * with a prepared report and ticks. In these reports byte 1 is the sign, byte 2 the whole degrees,
 * byte 3 the sixteenths, and bytes 4 and 5 must be 55 AA.
 */
#include "util/FormFixture.h"

#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "os/Timer.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

namespace {

class ReadingCycle : public FormTest {
protected:
    // The form is started before the sensor is plugged in, so settings have to be written before
    // this call. The reference returned lets a test change the report, or make reads fail, between
    // ticks.
    SimulatedHid::Sensor& Attach(std::vector<uint8_t> report) {
        Start();
        return Plug("s1", "Thermo", std::move(report));
    }
};

TEST_F(ReadingCycle, AValidReportIsShownEverywhere) {
    // Sign 1, 5 degrees and 8 sixteenths: -(5 + 8/16) = -5.50.
    Attach({0, 1, 5, 8, 0x55, 0xAA, 0, 0, 0});
    Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("-5.50°C"));
    EXPECT_EQ(form->Temperature->FontSize(), 40);
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: -5.50°C"));
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура -5.50°C"));
    ASSERT_EQ(form->Series1->Count(), 1);
    EXPECT_EQ(form->Series1->Y(0), double(-5.5f));
    EXPECT_EQ(form->Cycle.LastStamp, "05.03.2009, 09:07:03");
}

// The corrected reading is the one the window shows, charts and alarms on: 23.50 from the sensor is
// 22.25 here, below a High of 23 that the sensor's own value is above.
TEST_F(ReadingCycle, ACalibratedReadingIsShownChartedAndComparedEverywhere) {
    WriteSettings("[CALIBRATION]\nOffset=-1,25\n[ALARM]\nHigh=23\n");
    Attach({0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0});
    Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("22.25°C"));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 22.25°C"));
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура 22.25°C"));
    ASSERT_EQ(form->Series1->Count(), 1);
    // The chart gets one decimal, 22.2, where the texts show 22.25. As 22.2 has no exact binary
    // form, the expected value must pass through float as well to compare equal.
    EXPECT_EQ(form->Series1->Y(0), double(22.2f));
    ASSERT_TRUE(form->Cycle.Alarm);
    EXPECT_FALSE(form->Cycle.Alarm->OutOfRange());
}

TEST_F(ReadingCycle, ASensorAbsentReportShowsItsTextAndKeepsTheRest) {
    SimulatedHid::Sensor& sensor = Attach({0, 0, 23, 8, 0x55, 0xAA});
    Tick();
    const QString stamp = form->Cycle.LastStamp;
    // The markers are right, so this is not refused as invalid: with sign 1 and 255 degrees it
    // says that there is no sensor.
    sensor.Report = {0, 1, 255, 0, 0x55, 0xAA};
    Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет сенсора"));
    EXPECT_EQ(form->Temperature->FontSize(), 20);
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin");
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_EQ(form->Series1->Count(), 1);
    EXPECT_EQ(form->Cycle.LastStamp, stamp);
}

TEST_F(ReadingCycle, InvalidReportsAndFailedReadsChangeNothing) {
    SimulatedHid::Sensor& sensor = Attach({0, 0, 23, 8, 0x55, 0xAA});
    Tick();
    // An accepted report would now move the stamp from second 03 to 05.
    clock.Now.Second = 5;
    // A wrong last marker, the markers swapped, a report too short to hold both, and an empty one.
    // Those with data carry 30 degrees, so one that slipped through would change the caption from
    // 23.50.
    const std::vector<std::vector<uint8_t>> reports = {
        {0, 0, 30, 0, 0x55, 0xAB}, {0, 0, 30, 0, 0xAA, 0x55}, {0, 0, 30, 0, 0x55}, {}};
    for (const auto& report : reports) {
        sensor.Report = report;
        Tick();
    }
    // A valid report this time, so the failed read alone has to keep it from being shown.
    sensor.Report = {0, 0, 30, 0, 0x55, 0xAA};
    sensor.Failing = true;
    Tick();

    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));
    EXPECT_EQ(form->Series1->Count(), 1);
    EXPECT_EQ(form->Cycle.LastStamp, "05.03.2009, 09:07:03");
    EXPECT_TRUE(ReadWorkFile("KORVELIN.dat").isEmpty());
}

TEST_F(ReadingCycle, AReportLongerThanTheUsualBufferIsReadWhole) {
    for (uint16_t length : {21, 33, 64}) {
        SCOPED_TRACE(length);
        // Each length gets a new form, so the caption and FeatureLength cannot be left over from
        // the previous round.
        form.reset();
        Start();
        SimulatedHid::Sensor sensor;
        sensor.Feature = length;
        sensor.Report.assign(length, 0xEE);  // under AddressSanitizer a shorter buffer is a crash
        sensor.Report[1] = 0;
        sensor.Report[2] = 17;
        sensor.Report[3] = 4;
        sensor.Report[4] = 0x55;
        sensor.Report[5] = 0xAA;
        hid->Plug("big", sensor);
        Deliver();
        Tick();
        EXPECT_EQ(form->Cycle.FeatureLength, length);
        EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("17.25°C"));
    }
}

TEST_F(ReadingCycle, ReadsWithTheDevicesFeatureLengthAndRearmsTheTimer) {
    WriteSettings("[TIMERS]\nGetTemp=5\n");
    Start();
    SimulatedHid::Sensor sensor;
    sensor.Feature = 64;  // longer than the usual buffer
    sensor.Report.assign(64, 0xEE);
    // Bytes 2 and 3 keep the filler EE, which is 238; hence the 238 in the caption below.
    sensor.Report[1] = 0;
    sensor.Report[4] = 0x55;
    sensor.Report[5] = 0xAA;
    hid->Plug("big", sensor);
    Deliver();
    EXPECT_EQ(form->Cycle.TimerGetTemp->Interval(), 2000u);  // the first tick comes after two seconds
    Tick();
    EXPECT_EQ(form->Cycle.TimerGetTemp->Interval(), 5000u);
    EXPECT_EQ(form->Cycle.FeatureLength, 64);
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("238.1487°C"));
}

TEST_F(ReadingCycle, TheTimerDrivesTheCycle) {
    Attach({0, 0, 23, 8, 0x55, 0xAA});
    // One millisecond short of the two-second first interval.
    clock.Steady += 1999;
    form->Cycle.TimerGetTemp->CheckDue();
    // Waiting although nothing is due gives a read started too early the time to finish and show
    // in the caption.
    AwaitRead();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    clock.Steady += 1;
    form->Cycle.TimerGetTemp->CheckDue();
    AwaitRead();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
}

}  // namespace
