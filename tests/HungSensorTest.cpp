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
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

const std::vector<uint8_t> Thirty = {0, 0, 30, 0, 0x55, 0xAA, 0, 0, 0};

// A sensor whose reads hang until the test lets them answer.
class HungSensor : public FormTest {
protected:
    // True once the reader's thread waits on the hung sensor.
    static bool AwaitHeldRead() {
        const QDeadlineTimer deadline(10'000);
        while (SimulatedHid::HeldReads() != 1 && !deadline.hasExpired())
            QThread::msleep(1);
        return SimulatedHid::HeldReads() == 1;
    }
    SimulatedHid::Sensor& AttachAndHang() {
        Start();
        SimulatedHid::Sensor& sensor = Plug("s1");
        Tick();
        hid->Hang("s1", ScenarioStep::MaxSeconds);
        form->Cycle.TimerGetTempTimer(form->Cycle.TimerGetTemp);
        EXPECT_TRUE(form->Cycle.Reader->Busy());
        EXPECT_TRUE(AwaitHeldRead());
        return sensor;
    }
    // Moves the clock to the reading timer's next tick and lets it tick.
    void TickWhenDue() {
        clock.Steady = form->Cycle.TimerGetTemp->DueAt();
        form->Cycle.TimerGetTemp->CheckDue();
    }
    // Lets the held read answer report and carries the answer through the cycle, holding any read
    // asked after it.
    void AnswerHeldRead(const std::vector<uint8_t>& report, const QString& caption) {
        hid->SetReport("s1", report);
        const QDeadlineTimer deadline(10'000);
        while (SimulatedHid::HeldReads() != 0 && !deadline.hasExpired())
            QThread::msleep(1);
        hid->Hang("s1", ScenarioStep::MaxSeconds);
        while (form->Temperature->Caption() != caption && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        EXPECT_EQ(form->Temperature->Caption(), caption);
    }
};

TEST_F(HungSensor, TheWindowAnswersAndClosesWhileTheReadHangs) {
    SimulatedHid::Sensor& sensor = AttachAndHang();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QTest::mouseDClick(form->Temperature, Qt::LeftButton);  // the view switch still answers
    EXPECT_TRUE(form->Chart->isVisible());
    clock.Steady += 60'000;
    form->Cycle.TimerGetTemp->CheckDue();  // a tick while the read hangs asks nothing more
    Deliver();
    EXPECT_EQ(sensor.Reads, 2);

    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->InstanceAtom.Held());
    EXPECT_EQ(sensor.Closes, 0) << "closed under a running read";

    hid->SetReport("s1", Thirty);  // the sensor answers at last
    AwaitRead();
    EXPECT_EQ(sensor.Reads, 2) << "the tick that fell due during the read asked one after the end";
    EXPECT_EQ(sensor.Closes, 1);
    EXPECT_FALSE(sensor.Open);
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
    EXPECT_EQ(form->Series1->Count(), 1);

    clock.Steady += 60'000;
    form->Cycle.TimerGetTemp->CheckDue();
    AwaitRead();
    EXPECT_EQ(sensor.Reads, 2) << "a tick after the end read the closed device";
}

TEST_F(HungSensor, TheLateResultOfADeviceThatLeftOrWasReplacedChangesNothing) {
    SimulatedHid::Sensor& sensor = AttachAndHang();
    Plug("s2");  // the same values: it replaces the hung one
    ASSERT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    const int64_t due = form->Cycle.TimerGetTemp->DueAt();

    hid->SetReport("s1", Thirty);
    AwaitRead();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_EQ(form->Series1->Count(), 1);
    EXPECT_TRUE(form->Cycle.LastStamp.isEmpty());
    EXPECT_EQ(form->Cycle.TimerGetTemp->DueAt(), due);
    EXPECT_EQ(sensor.Closes, 0);  // a replaced device stays open until it leaves

    hid->Hang("s2", ScenarioStep::MaxSeconds);
    form->Cycle.TimerGetTempTimer(form->Cycle.TimerGetTemp);
    ASSERT_TRUE(AwaitHeldRead());
    Unplug("s2");
    AwaitRead();
    EXPECT_FALSE(form->Cycle.TimerGetTemp->Enabled()) << "a late result restarted the timer of a device that left";
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));
    EXPECT_EQ(sensor.Reads, 2);
}

TEST_F(HungSensor, ASlowSensorIsReadEveryPeriodNotEveryPeriodAndReadTime) {
    Start();
    SimulatedHid::Sensor& sensor = Plug("s1");
    for (int reading = 1; reading <= 3; ++reading) {
        SCOPED_TRACE(reading);
        const int64_t tickAt = form->Cycle.TimerGetTemp->DueAt();
        clock.Steady = tickAt;
        hid->Hang("s1", ScenarioStep::MaxSeconds);
        form->Cycle.TimerGetTemp->CheckDue();
        ASSERT_TRUE(AwaitHeldRead());
        clock.Steady += 1500;  // the sensor answers a second and a half after the tick
        hid->SetReport("s1", Thirty);
        AwaitRead();
        EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("30.0°C"));
        EXPECT_EQ(form->Cycle.TimerGetTemp->DueAt(), tickAt + 2000);
    }
    EXPECT_EQ(sensor.Reads, 3);
}

TEST_F(HungSensor, TicksDuringAReadOfADeviceThatLeftReadOnlyTheDeviceWatchedSince) {
    SimulatedHid::Sensor& first = AttachAndHang();
    TickWhenDue();                                                // falls due while first is watched
    SimulatedHid::Sensor& second = Plug("s2", "Thermo", Thirty);  // the same values: it replaces first
    const int64_t due = form->Cycle.TimerGetTemp->DueAt();
    hid->SetReport("s1", Thirty);
    AwaitRead();
    EXPECT_EQ(second.Reads, 0) << "a tick that fell due for a device that left read the one watched since";
    EXPECT_EQ(form->Cycle.TimerGetTemp->DueAt(), due);
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));

    hid->Hang("s2", ScenarioStep::MaxSeconds);
    TickWhenDue();
    ASSERT_TRUE(AwaitHeldRead());
    SimulatedHid::Sensor& third = Plug("s3", "Thermo", Thirty);
    TickWhenDue();
    TickWhenDue();
    EXPECT_EQ(third.Reads, 0) << "read while the reader was busy";
    hid->SetReport("s2", Thirty);
    AwaitRead();
    EXPECT_EQ(second.Reads, 1);
    EXPECT_EQ(third.Reads, 1) << "the ticks while the read hung did not ask one read of the device watched now";
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("30.0°C"));

    hid->Hang("s3", ScenarioStep::MaxSeconds);
    TickWhenDue();
    ASSERT_TRUE(AwaitHeldRead());
    const int asked = third.Reads;
    TickWhenDue();
    Unplug("s3");
    AwaitRead();
    // The held read fails as the device goes, and that failure may come back before the notice of
    // the removal does, as a sensor's read fails before udev tells of its unplugging: then the tick
    // kept during the read asks one more read, which fails too. Once the removal is known, no tick
    // reads the device.
    EXPECT_LE(third.Reads, asked + 1) << "the device that left was read more than once again";
    const int afterRemoval = third.Reads;
    TickWhenDue();
    TickWhenDue();
    EXPECT_FALSE(form->Cycle.TimerGetTemp->Enabled());
    EXPECT_EQ(third.Reads, afterRemoval) << "the device that left was read again";
    EXPECT_EQ(first.Reads, 2);
}

// When each reading is shown, counted from the attach, for a sensor whose reads take the given
// times in turn; the interval is the default 2 s.
struct Cadence {
    const char* Name;
    std::vector<int64_t> ReadMs;
    std::vector<int64_t> ShownAt;
    friend void PrintTo(const Cadence& cadence, std::ostream* out) { *out << cadence.Name; }
};

class SlowSensorCadence : public HungSensor, public ::testing::WithParamInterface<Cadence> {};

// A read blocks nothing here, but the readings come when a window whose read blocked its message loop
// would show them: a tick that falls due during a read asks the next read the moment it returns.
TEST_P(SlowSensorCadence, ReadingsComeEveryIntervalOrBackToBack) {
    Start();
    SimulatedHid::Sensor& sensor = Plug("s1");
    hid->Hang("s1", ScenarioStep::MaxSeconds);
    const int64_t attachedAt = clock.Steady;
    const std::vector<int64_t>& readMs = GetParam().ReadMs;
    std::vector<int64_t> shownAt;
    std::optional<int64_t> answerAt;
    while (shownAt.size() < readMs.size() && clock.Steady - attachedAt < 60'000) {
        if (!answerAt && form->Cycle.Reader->Busy()) {
            ASSERT_TRUE(AwaitHeldRead());
            ASSERT_LT(static_cast<size_t>(sensor.Reads), readMs.size() + 1) << "more reads than readings";
            answerAt = clock.Steady + readMs[sensor.Reads - 1];
        }
        if (answerAt && *answerAt < form->Cycle.TimerGetTemp->DueAt()) {
            clock.Steady = *answerAt;
            answerAt.reset();
            const auto degrees = static_cast<uint8_t>(20 + shownAt.size());
            AnswerHeldRead({0, 0, degrees, 0, 0x55, 0xAA, 0, 0, 0}, QStringLiteral("%1.0°C").arg(degrees));
            shownAt.push_back(clock.Steady - attachedAt);
        } else {
            TickWhenDue();
        }
    }
    EXPECT_EQ(shownAt, GetParam().ShownAt);
}

const Cadence Cadences[] = {
    {"FasterThanTheInterval", {1500, 1500, 1500}, {3500, 5500, 7500}},
    {"SlowerThanTheInterval", {2500, 2500, 2500}, {4500, 7000, 9500}},
    // the ticks at 4 and 6 s ask one read between them, not two, and the next tick is an interval after it
    {"SlowerThanTwoIntervalsThenFast", {4500, 100, 100}, {6500, 6600, 8600}},
};
INSTANTIATE_TEST_SUITE_P(HungSensor, SlowSensorCadence, ::testing::ValuesIn(Cadences),
                         [](const ::testing::TestParamInfo<Cadence>& info) { return std::string(info.param.Name); });

}  // namespace
