/*
 * Drives the main form with a simulated sensor whose read is held on the reader's thread, and
 * checks what the form does meanwhile and what it does with the late answer. Each test holds a
 * read, waits until the thread is really inside it, acts on the form, then lets the read end and
 * waits for its result. Time is moved by hand through the steady clock, so due times can be
 * compared exactly.
 */
#include "util/FormFixture.h"

#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "hid/FeatureReader.h"
#include "os/Timer.h"
#include "simulation/Scenario.h"
#include "widgets/GradientLabel.h"
#include "widgets/TrayIcon.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

namespace {

const std::vector<uint8_t> Thirty = {0, 0, 30, 0, 0x55, 0xAA, 0, 0, 0};

// A sensor whose reads hang until the test lets them answer.
class HungSensor : public FormTest {
protected:
    // True once the reader's thread waits on the hung sensor.
    static bool AwaitHeldRead() {
        // The read starts on another thread, so the test polls for it; the ten-second limit turns
        // a read that never starts into a failure instead of an endless wait.
        const QDeadlineTimer deadline(10'000);
        while (SimulatedHid::HeldReads() != 1 && !deadline.hasExpired())
            QThread::msleep(1);
        return SimulatedHid::HeldReads() == 1;
    }
    // Leaves the sensor with one finished reading and a second one held. The hang is set only
    // after Tick, so the first reading, 23.50, is already shown and later checks can tell whether
    // the late 30.0 replaced it.
    SimulatedHid::Sensor& AttachAndHang() {
        Start();
        SimulatedHid::Sensor& sensor = Plug("s1");
        Tick();
        hid->Hang("s1", ScenarioStep::MaxSeconds);
        form->TimerGetTempTimer(form->TimerGetTemp);
        EXPECT_TRUE(form->Reader->Busy());
        EXPECT_TRUE(AwaitHeldRead());
        return sensor;
    }
};

TEST_F(HungSensor, TheWindowAnswersAndClosesWhileTheReadHangs) {
    SimulatedHid::Sensor& sensor = AttachAndHang();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QTest::mouseDClick(form->Temperature, Qt::LeftButton);  // the view switch still answers
    EXPECT_TRUE(form->Chart->isVisible());
    clock.Steady += 60'000;
    form->TimerGetTemp->CheckDue();  // a tick while the read hangs asks nothing more
    Deliver();
    // One finished read plus the held one; the tick a minute later added none.
    EXPECT_EQ(sensor.Reads, 2);

    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->InstanceAtom.Held());
    // Closing the form hides it and gives up the atom at once, but the device must stay open until
    // the read using it has returned.
    EXPECT_EQ(sensor.Closes, 0) << "closed under a running read";

    hid->SetReport("s1", Thirty);  // the sensor answers at last
    AwaitRead();
    EXPECT_EQ(sensor.Closes, 1);
    EXPECT_FALSE(sensor.Open);
    // The late 30.0 is dropped after closing: the caption and the single chart point still come
    // from the first reading.
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
    EXPECT_EQ(form->Series1->Count(), 1);
}

TEST_F(HungSensor, TheLateResultOfADeviceThatLeftOrWasReplacedChangesNothing) {
    SimulatedHid::Sensor& sensor = AttachAndHang();
    Plug("s2");  // the same values: it replaces the hung one
    ASSERT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    // Kept to show that the replaced sensor's answer does not move the new sensor's next reading.
    const int64_t due = form->TimerGetTemp->DueAt();

    hid->SetReport("s1", Thirty);
    AwaitRead();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_EQ(form->Series1->Count(), 1);
    EXPECT_TRUE(form->LastStamp.isEmpty());
    EXPECT_EQ(form->TimerGetTemp->DueAt(), due);
    EXPECT_EQ(sensor.Closes, 0);  // a replaced device stays open until it leaves

    hid->Hang("s2", ScenarioStep::MaxSeconds);
    form->TimerGetTempTimer(form->TimerGetTemp);
    ASSERT_TRUE(AwaitHeldRead());
    // Here the device leaves during its own read, so when the result arrives there is no device
    // left to schedule a reading for.
    Unplug("s2");
    AwaitRead();
    EXPECT_FALSE(form->TimerGetTemp->Enabled()) << "a late result restarted the timer of a device that left";
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));
    EXPECT_EQ(sensor.Reads, 2);
}

TEST_F(HungSensor, ASlowSensorIsReadEveryPeriodNotEveryPeriodAndReadTime) {
    Start();
    SimulatedHid::Sensor& sensor = Plug("s1");
    for (int reading = 1; reading <= 3; ++reading) {
        SCOPED_TRACE(reading);
        const int64_t tickAt = form->TimerGetTemp->DueAt();
        clock.Steady = tickAt;
        // Set anew in each round, before the timer fires, because the report given below lets the
        // sensor answer again.
        hid->Hang("s1", ScenarioStep::MaxSeconds);
        form->TimerGetTemp->CheckDue();
        ASSERT_TRUE(AwaitHeldRead());
        clock.Steady += 1500;  // the sensor answers a second and a half after the tick
        hid->SetReport("s1", Thirty);
        AwaitRead();
        EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("30.0°C"));
        // The period runs from the tick, not from the answer: with a tick at 10000 and an answer
        // at 11500, the next is due at 12000, not 13500.
        EXPECT_EQ(form->TimerGetTemp->DueAt(), tickAt + 2000);
    }
    EXPECT_EQ(sensor.Reads, 3);
}

}  // namespace
