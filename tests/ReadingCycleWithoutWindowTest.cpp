#include "cycle/CycleSettings.h"
#include "cycle/MonitoringOutput.h"
#include "cycle/ReadingCycle.h"
#include "cycle/SensorReport.h"
#include "hid/FeatureReader.h"
#include "http/Monitoring.h"
#include "mock/FixedClock.h"
#include "os/Timer.h"
#include "simulation/Scenario.h"
#include "simulation/SimulatedHid.h"
#include "util/ThermometerReport.h"
#include "util/UnderEachLocale.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <optional>
#include <utility>

namespace {

// A cycle on simulated devices of its own whose face writes down what the cycle shows it, in order.
class LoggedCycle : public CycleFace {
public:
    LoggedCycle() : LoggedCycle(std::make_unique<SimulatedHid>()) {}
    ~LoggedCycle() { Cycle.StopCycle(); }

    // A thermometer that answers report, attached.
    void Plug(const std::string& id, std::vector<uint8_t> report) {
        SimulatedHid::Sensor sensor;
        sensor.Report = std::move(report);
        Hid.Plug(id, std::move(sensor));
        QCoreApplication::processEvents();
    }
    // The reading timer's next tick on the fixed clock; unless the read hangs, its answer is in.
    void TickWhenDue(FixedClock& clock, bool readHangs = false) {
        clock.Steady = Cycle.TimerGetTemp->DueAt();
        Cycle.TimerGetTemp->CheckDue();
        while (!readHangs && Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    SimulatedHid& Hid;
    ReadingCycle Cycle;
    QStringList Shown;

protected:
    void ShowAttached() override { Shown << "attached " + Cycle.Filters.ProductName + " " + Cycle.Filters.ProductID; }
    void ShowRemoved() override { Shown << "removed"; }
    void ShowSensorAbsent() override { Shown << "sensor absent"; }
    void ShowReading(const Reading& reading, AlarmNotice) override { Shown << reading.ReadingText; }
    void ShowReadingGone(const QString& reason) override { Shown << "gone: " + reason; }
    void ShowAlarm(AlarmNotice notice) override { Shown << AlarmMessage(notice, {}, Cycle.Alarm->Limits()); }
    void ShowError(const QString& message) override { Shown << "error " + message; }

private:
    explicit LoggedCycle(std::unique_ptr<SimulatedHid> hid) : Hid(*hid), Cycle(std::move(hid), *this) {}
};

std::string AbsolutePath(const QTemporaryDir& folder) {
    return QFile::encodeName(QDir(folder.path()).absolutePath()).toStdString();
}

// The file's bytes; empty when it cannot be read.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ReadingCycleWithoutWindow, ChoosesTheDeviceReadsItAndWritesTheFilesAsTheWindowDoes) {
    FixedClock clock;
    Clock::Install(&clock);
    QTemporaryDir work;
    LoggedCycle cycle;
    SimulatedHid& hid = cycle.Hid;
    cycle.Cycle.WorkDir = AbsolutePath(work);
    cycle.Cycle.Filters = {"*", "*", "1503", "*"};
    cycle.Cycle.GetTempMs = 2000;
    cycle.Cycle.Counter = 1;

    const auto plug = [&](const std::string& id, uint16_t productId, std::vector<uint8_t> report) {
        SimulatedHid::Sensor sensor;
        sensor.Product = "Thermo";
        sensor.VendorId = 5824;
        sensor.ProductId = productId;
        sensor.Report = std::move(report);
        hid.Plug(id, std::move(sensor));
        QCoreApplication::processEvents();
    };
    const auto tick = [&] {
        cycle.Cycle.TimerGetTempTimer(cycle.Cycle.TimerGetTemp);
        while (cycle.Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++clock.Now.Second;
    };
    const auto read = [&](const char* name) { return ReadFile(work.path() + "/" + name); };

    plug("other", 1504, {});
    EXPECT_FALSE(cycle.Cycle.TimerGetTemp->Enabled());
    plug("s1", 1503, ThermometerReport(false, 23, 8));
    EXPECT_TRUE(cycle.Cycle.TimerGetTemp->Enabled());
    tick();
    tick();
    hid.SetReport("s1", {0, 0, 0, 0, 0, 0, 0, 0, 0});  // invalid: nothing is shown
    tick();
    hid.SetReport("s1", {0, 1, 0xFF, 0, 0, 0, 0, 0, 0});
    tick();
    hid.Unplug("s1");
    QCoreApplication::processEvents();

    EXPECT_EQ(cycle.Shown, QStringList({"attached Thermo 1503", "23.50", "23.50", "sensor absent", "removed"}));
    EXPECT_EQ(read("KORVELIN.dat"),
              "05.03.2009, 09:07:03, 23.50\xb0"
              "C\r\n");
    EXPECT_EQ(read("KORVELIN.csv"), "05.03.2009, 09:07:03, 23.50\r\n");
    EXPECT_EQ(cycle.Cycle.Device, nullptr);
    Clock::Install(nullptr);
}

// Whatever keeps valid reports away, the reading is gone for monitoring at the third tick after the
// one that read it, told once with its reason, and back with the next valid report; the face is told
// nothing else.
TEST(ReadingCycleWithoutWindow, AReadingWithoutAValidReportForThreeIntervalsIsGoneUntilTheNextOne) {
    const std::vector<uint8_t> valid = ThermometerReport(false, 23, 8);
    const struct {
        const char* Name;
        std::function<void(SimulatedHid&)> Cause;
        bool Hangs;
        const char* Gone;
        const char* Skipped;
    } cases[] = {
        {"failing reads", [](SimulatedHid& hid) { hid.Fail("s1"); }, false,
         "gone: reads failing, no valid report for 6 s", "korvelin_ticks_skipped_total 0\n"},
        {"no marker",
         [](SimulatedHid& hid) {
             hid.SetReport("s1", {0, 0, 23, 8, 0, 0, 0, 0, 0});
         },
         false, "gone: reads failing, no valid report for 6 s", "korvelin_ticks_skipped_total 0\n"},
        {"a hung read", [](SimulatedHid& hid) { hid.Hang("s1", ScenarioStep::MaxSeconds); }, true,
         "gone: a read hangs, no answer for 4 s", "korvelin_ticks_skipped_total 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FixedClock clock;
        Clock::Install(&clock);
        std::string metrics;
        LoggedCycle cycle;
        SimulatedHid& hid = cycle.Hid;
        cycle.Cycle.Filters = {"*", "*", "*", "*"};
        cycle.Cycle.GetTempMs = 2000;
        cycle.Cycle.Outputs.push_back(std::make_unique<MonitoringOutput>(std::make_unique<Monitoring>(
            std::nullopt, std::vector<std::string>{}, 5, [&](const std::string& text) { metrics = text; })));
        cycle.Plug("s1", valid);
        const auto tick = [&] { cycle.TickWhenDue(clock, c.Hangs); };
        const auto told = [&] { return metrics.find("korvelin_sensor_present 1\n") != std::string::npos; };

        tick();
        EXPECT_TRUE(told()) << metrics;
        c.Cause(hid);
        tick();
        tick();
        EXPECT_TRUE(told()) << "gone after two intervals";
        tick();
        EXPECT_FALSE(told()) << metrics;
        EXPECT_EQ(metrics.find("korvelin_temperature_celsius"), std::string::npos) << metrics;
        EXPECT_NE(metrics.find("korvelin_last_reading_timestamp_seconds"), std::string::npos) << metrics;
        tick();
        EXPECT_NE(metrics.find(c.Skipped), std::string::npos) << metrics;

        hid.SetReport("s1", valid);
        while (cycle.Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!c.Hangs)
            tick();
        EXPECT_TRUE(told()) << metrics;
        // A hung read's return brings the reading, and the tick kept during it one more.
        EXPECT_EQ(cycle.Shown.mid(1, 3), QStringList({"23.50", c.Gone, "23.50"}));
        EXPECT_EQ(cycle.Shown.count(c.Gone), 1);
        Clock::Install(nullptr);
    }
}

// The cycle's clock while it lives, however the test ends.
struct InstalledClock : FixedClock {
    InstalledClock() { Clock::Install(this); }
    ~InstalledClock() override { Clock::Install(nullptr); }
};

// True once the reader's thread waits on a hung sensor.
bool AwaitHeldRead() {
    const QDeadlineTimer deadline(10'000);
    while (SimulatedHid::HeldReads() != 1 && !deadline.hasExpired())
        QThread::msleep(1);
    return SimulatedHid::HeldReads() == 1;
}

// Lets the held read of s1 answer degrees and carries the answer through the cycle; a read asked
// after it is held again.
void AnswerHeldRead(LoggedCycle& cycle, uint8_t degrees) {
    const qsizetype shown = cycle.Shown.size();
    cycle.Hid.SetReport("s1", {0, 0, degrees, 0, 0x55, 0xAA, 0, 0, 0});
    const QDeadlineTimer deadline(10'000);
    while (SimulatedHid::HeldReads() != 0 && !deadline.hasExpired())
        QThread::msleep(1);
    cycle.Hid.Hang("s1", ScenarioStep::MaxSeconds);
    while (cycle.Shown.size() == shown && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

// A sensor slower than the interval is live from each of its answers for three intervals: gone only
// when its next answer is later than that, with the time the read has been outstanding.
TEST(ReadingCycleWithoutWindow, ASlowSensorsReadingIsGoneThreeIntervalsAfterItsAnswer) {
    const struct {
        int64_t ReadMs;
        QStringList Shown;  // after the attach, each with its seconds since it
    } cases[] = {
        {3000, {"5 s: 20.0", "8 s: 21.0", "11 s: 22.0"}},
        {5000, {"7 s: 20.0", "12 s: 21.0", "17 s: 22.0"}},
        {8000,
         {"10 s: 20.0", "16 s: gone: a read hangs, no answer for 6 s", "18 s: 21.0",
          "24 s: gone: a read hangs, no answer for 6 s", "26 s: 22.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ReadMs);
        InstalledClock clock;
        std::string metrics;
        LoggedCycle cycle;
        cycle.Cycle.Filters = {"*", "*", "*", "*"};
        cycle.Cycle.GetTempMs = 2000;
        cycle.Cycle.Outputs.push_back(std::make_unique<MonitoringOutput>(std::make_unique<Monitoring>(
            std::nullopt, std::vector<std::string>{}, 5, [&](const std::string& text) { metrics = text; })));
        cycle.Plug("s1", {});
        cycle.Hid.Hang("s1", ScenarioStep::MaxSeconds);
        const int64_t attachedAt = clock.Steady;
        QStringList shown;
        auto note = [&, seen = cycle.Shown.size()]() mutable {
            for (; seen < cycle.Shown.size(); ++seen)
                shown << QStringLiteral("%1 s: %2").arg((clock.Steady - attachedAt) / 1000).arg(cycle.Shown[seen]);
        };
        std::optional<int64_t> answerAt;
        uint8_t degrees = 20;
        while (degrees < 23 && clock.Steady - attachedAt < 60'000) {
            if (!answerAt && cycle.Cycle.Reader->Busy()) {
                ASSERT_TRUE(AwaitHeldRead());
                answerAt = clock.Steady + c.ReadMs;
            }
            if (answerAt && *answerAt <= cycle.Cycle.TimerGetTemp->DueAt()) {
                clock.Steady = *std::exchange(answerAt, std::nullopt);
                AnswerHeldRead(cycle, degrees++);
                EXPECT_NE(metrics.find("korvelin_sensor_present 1\n"), std::string::npos) << "not live as it came";
            } else {
                cycle.TickWhenDue(clock, true);
            }
            note();
        }
        EXPECT_EQ(shown.join(u'\n').toStdString(), c.Shown.join(u'\n').toStdString());
    }
}

// A hung read answered just before a tick brings its reading and one read more at once, as the ticks
// during it asked; the next tick comes a whole interval after that read, not a moment later.
TEST(ReadingCycleWithoutWindow, AHungReadThatAnswersBringsOneReadMoreNotABurst) {
    InstalledClock clock;
    LoggedCycle cycle;
    cycle.Cycle.Filters = {"*", "*", "*", "*"};
    cycle.Cycle.GetTempMs = 2000;
    cycle.Plug("s1", ThermometerReport(false, 23, 8));
    const int64_t attachedAt = clock.Steady;
    std::vector<int64_t> readingsAt;
    auto note = [&, seen = cycle.Shown.size()]() mutable {
        for (; seen < cycle.Shown.size(); ++seen)
            readingsAt.push_back(clock.Steady - attachedAt);
    };
    cycle.TickWhenDue(clock);
    note();
    cycle.Hid.Hang("s1", ScenarioStep::MaxSeconds);
    cycle.TickWhenDue(clock, true);
    ASSERT_TRUE(AwaitHeldRead());
    cycle.TickWhenDue(clock, true);
    clock.Steady = cycle.Cycle.TimerGetTemp->DueAt() - 50;
    cycle.Hid.SetReport("s1", ThermometerReport(false, 25, 0));
    const QDeadlineTimer deadline(10'000);
    while (cycle.Shown.size() < 4 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    note();
    while (cycle.Cycle.TimerGetTemp->DueAt() - attachedAt <= 10'000) {
        cycle.TickWhenDue(clock);
        note();
    }
    EXPECT_EQ(readingsAt, std::vector<int64_t>({2000, 7950, 7950, 9950}));
    EXPECT_EQ(cycle.Hid.Find("s1")->Reads, 4);
}

// Writes down each change of the alarm's state as the outputs are told it.
class AlarmChanges : public CycleObserver {
public:
    explicit AlarmChanges(QStringList& told) : told_(told) {}
    void AlarmChanged(AlarmState state, const QString& readingText) override {
        told_ << QString::fromLatin1(AlarmStateName(state)) + " " + readingText;
    }

private:
    QStringList& told_;
};

// No valid reading for [ALARM] Stale seconds, whatever keeps it away, is an alarm: told once to the
// face and to the outputs, with no device as well as with one that fails; the next reading ends it.
TEST(ReadingCycleWithoutWindow, NoValidReadingForStaleSecondsIsAnAlarmUntilTheNextOne) {
    FixedClock clock;
    Clock::Install(&clock);
    QTemporaryDir work;
    LoggedCycle cycle;
    SimulatedHid& hid = cycle.Hid;
    cycle.Cycle.WorkDir = AbsolutePath(work);
    CycleSettings settings = ReadCycleSettings(ProfileReader::FromBytes({}), cycle.Cycle.WorkDir, "pc");
    settings.Alarm = {30, {}, 0, 10};
    settings.AlarmPublished = true;
    settings.MetricsTextFile = cycle.Cycle.WorkDir + "/metrics.prom";
    cycle.Cycle.ApplyCycleSettings(settings);
    QStringList told;
    cycle.Cycle.Outputs.push_back(std::make_unique<AlarmChanges>(told));
    const auto metrics = [&] { return ReadFile(work.path() + "/metrics.prom"); };
    const auto waitStale = [&](int64_t until) {
        while (clock.Steady < until) {
            clock.Steady = cycle.Cycle.TimerStale->DueAt();
            cycle.Cycle.TimerStale->CheckDue();
        }
    };
    const auto tick = [&] { cycle.TickWhenDue(clock); };
    const int64_t start = clock.Steady;

    ASSERT_TRUE(cycle.Cycle.TimerStale->Enabled());
    waitStale(start + 9000);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(metrics().contains("korvelin_alarm{limit=\"stale\"} 0\n")) << metrics().constData();
    waitStale(start + 60000);
    EXPECT_EQ(told, QStringList({"stale -"}));
    EXPECT_TRUE(metrics().contains("korvelin_alarm{limit=\"stale\"} 1\n")) << metrics().constData();

    cycle.Plug("s1", ThermometerReport(false, 23, 8));
    tick();
    EXPECT_TRUE(metrics().contains("korvelin_alarm{limit=\"stale\"} 0\n")) << metrics().constData();
    hid.Fail("s1");
    for (int i = 0; i < 8; ++i)
        tick();
    hid.SetReport("s1", ThermometerReport(false, 31, 8));
    tick();

    EXPECT_EQ(told, QStringList({"stale -", "ok 23.50", "stale -", "high 31.50"}));
    EXPECT_TRUE(metrics().contains("korvelin_alarm{limit=\"high\"} 1\n")) << metrics().constData();
    const QStringList alarms = cycle.Shown.filter(QStringLiteral("Нет показаний"));
    EXPECT_EQ(alarms, QStringList({"Нет показаний 10 с", "Нет показаний 10 с"}));
    cycle.Cycle.StopCycle();
    EXPECT_FALSE(cycle.Cycle.TimerStale->Enabled());
    Clock::Install(nullptr);
}

// Limits alone raise the alarm, as they always did, and add nothing to the metrics; [ALARM]
// Publish=1 adds its state and limits.
TEST(ReadingCycleWithoutWindow, TheAlarmReachesTheOutputsOnlyWhenPublished) {
    const struct {
        const char* Ini;
        bool Published;
    } cases[] = {
        {"[ALARM]\nHigh=30\n", false},
        {"[ALARM]\nHigh=30\nPublish=2\n", false},
        {"[ALARM]\nHigh=30\nPublish=1\n", true},
    };
    FixedClock clock;
    Clock::Install(&clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        QTemporaryDir work;
        LoggedCycle cycle;
        cycle.Cycle.WorkDir = AbsolutePath(work);
        CycleSettings settings = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), cycle.Cycle.WorkDir, "pc");
        settings.MetricsTextFile = cycle.Cycle.WorkDir + "/metrics.prom";
        cycle.Cycle.ApplyCycleSettings(settings);
        QStringList told;
        cycle.Cycle.Outputs.push_back(std::make_unique<AlarmChanges>(told));
        cycle.Plug("s1", ThermometerReport(false, 31, 8));
        cycle.TickWhenDue(clock);

        QFile file(work.path() + "/metrics.prom");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray metrics = file.readAll();
        EXPECT_EQ(metrics.contains("korvelin_alarm{limit=\"high\"} 1\n"), c.Published) << metrics.constData();
        EXPECT_EQ(metrics.contains("korvelin_alarm_limit_celsius"), c.Published) << metrics.constData();
        EXPECT_EQ(told, QStringList({"high 31.50"}));
        cycle.Cycle.StopCycle();
    }
    Clock::Install(nullptr);
}

// A limit with a fraction, written with a comma under a comma locale, is compared with the reading
// as charted: 30.5625 is 30.5, which is not above 30.5, and 30.0625 is 30.0, half a degree inside it,
// so back. The metrics tell the limit with a point.
TEST(ReadingCycleWithoutWindow, AFractionalLimitIsPassedByTheReadingAsCharted) {
    FixedClock clock;
    Clock::Install(&clock);
    UnderEachLocale([&] {
        QTemporaryDir work;
        LoggedCycle cycle;
        cycle.Cycle.WorkDir = AbsolutePath(work);
        CycleSettings settings =
            ReadCycleSettings(ProfileReader::FromBytes("[ALARM]\nHigh=30,5\nPublish=1\n"), cycle.Cycle.WorkDir, "pc");
        settings.MetricsTextFile = cycle.Cycle.WorkDir + "/metrics.prom";
        cycle.Cycle.ApplyCycleSettings(settings);
        QStringList told;
        cycle.Cycle.Outputs.push_back(std::make_unique<AlarmChanges>(told));
        cycle.Plug("s1", ThermometerReport(false, 30, 8));
        for (const uint8_t sixteenths : {8, 9, 10, 1}) {
            cycle.Hid.SetReport("s1", ThermometerReport(false, 30, sixteenths));
            cycle.TickWhenDue(clock);
        }

        EXPECT_EQ(told, QStringList({"high 30.62", "ok 30.06"}));
        const QByteArray metrics = ReadFile(work.path() + "/metrics.prom");
        EXPECT_TRUE(metrics.contains("korvelin_alarm_limit_celsius{limit=\"high\"} 30.5\n")) << metrics.constData();
        cycle.Cycle.StopCycle();
    });
    Clock::Install(nullptr);
}

// The end closes the watched device; whatever the event loop still delivers before it stops (a
// device plugged, the watched one unplugged, a tick) is watched, read and told nowhere.
TEST(ReadingCycleWithoutWindow, AfterTheEndNothingIsWatchedReadOrTold) {
    LoggedCycle cycle;
    SimulatedHid& hid = cycle.Hid;
    cycle.Cycle.Filters = {"*", "*", "*", "*"};
    int metricsWritten = 0;
    cycle.Cycle.Outputs.push_back(std::make_unique<MonitoringOutput>(std::make_unique<Monitoring>(
        std::nullopt, std::vector<std::string>{}, 5, [&](const std::string&) { ++metricsWritten; })));
    SimulatedHid::Sensor sensor;
    sensor.Report = ThermometerReport(false, 23, 8);
    hid.Plug("s1", sensor);
    QCoreApplication::processEvents();

    cycle.Cycle.StopCycle();
    EXPECT_EQ(hid.Find("s1")->Closes, 1);
    const QStringList shown = cycle.Shown;
    const int told = metricsWritten;
    hid.Plug("s2", sensor);
    hid.Unplug("s1");
    QCoreApplication::processEvents();
    cycle.Cycle.TimerGetTempTimer(cycle.Cycle.TimerGetTemp);

    EXPECT_EQ(cycle.Cycle.Device, nullptr);
    EXPECT_FALSE(cycle.Cycle.TimerGetTemp->Enabled());
    EXPECT_EQ(hid.Find("s2")->Opens, 0);
    EXPECT_EQ(hid.Find("s2")->Reads, 0);
    EXPECT_EQ(cycle.Shown, shown);
    EXPECT_EQ(metricsWritten, told);
}

}  // namespace
