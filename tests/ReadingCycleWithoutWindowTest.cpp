#include "cycle/ReadingCycle.h"
#include "cycle/SensorReport.h"
#include "hid/FeatureReader.h"
#include "http/Monitoring.h"
#include "mock/FixedClock.h"
#include "os/Timer.h"
#include "simulation/Scenario.h"
#include "simulation/SimulatedHid.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace {

// A face that writes down what the cycle shows it, in order.
class LoggedCycle : public ReadingCycle {
public:
    explicit LoggedCycle(std::unique_ptr<SimulatedHid> hid) : ReadingCycle(std::move(hid)) {}
    ~LoggedCycle() override { StopCycle(); }

    QStringList Shown;

protected:
    void ShowAttached() override { Shown << "attached " + Filters.ProductName + " " + Filters.ProductID; }
    void ShowRemoved() override { Shown << "removed"; }
    void ShowSensorAbsent() override { Shown << "sensor absent"; }
    void ShowReading(const Reading& reading, AlarmNotice) override { Shown << reading.ReadingText; }
    void ShowReadingGone(const QString& reason) override { Shown << "gone: " + reason; }
    void ShowError(const QString& message) override { Shown << "error " + message; }
};

TEST(ReadingCycleWithoutWindow, ChoosesTheDeviceReadsItAndWritesTheFilesAsTheWindowDoes) {
    FixedClock clock;
    Clock::Install(&clock);
    QTemporaryDir work;
    auto backend = std::make_unique<SimulatedHid>();
    SimulatedHid& hid = *backend;
    LoggedCycle cycle(std::move(backend));
    cycle.WorkDir = QFile::encodeName(QDir(work.path()).absolutePath()).toStdString();
    cycle.Filters = {"*", "*", "1503", "*"};
    cycle.GetTempMs = 2000;
    cycle.Counter = 1;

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
        cycle.TimerGetTempTimer(cycle.TimerGetTemp);
        while (cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++clock.Now.Second;
    };
    const auto read = [&](const char* name) {
        QFile file(work.path() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    plug("other", 1504, {});
    EXPECT_FALSE(cycle.TimerGetTemp->Enabled());
    plug("s1", 1503, {0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0});
    EXPECT_TRUE(cycle.TimerGetTemp->Enabled());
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
    EXPECT_EQ(cycle.Device, nullptr);
    Clock::Install(nullptr);
}

// Whatever keeps valid reports away, the reading is gone for monitoring at the third tick after the
// one that read it, told once with its reason, and back with the next valid report; the face is told
// nothing else.
TEST(ReadingCycleWithoutWindow, AReadingWithoutAValidReportForThreeIntervalsIsGoneUntilTheNextOne) {
    const std::vector<uint8_t> valid = {0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0};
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
        auto backend = std::make_unique<SimulatedHid>();
        SimulatedHid& hid = *backend;
        LoggedCycle cycle(std::move(backend));
        cycle.Filters = {"*", "*", "*", "*"};
        cycle.GetTempMs = 2000;
        cycle.Monitor = std::make_unique<Monitoring>(std::nullopt, std::vector<std::string>{}, 5,
                                                     [&](const std::string& text) { metrics = text; });
        SimulatedHid::Sensor sensor;
        sensor.Report = valid;
        hid.Plug("s1", std::move(sensor));
        QCoreApplication::processEvents();
        const auto tick = [&] {
            clock.Steady = cycle.TimerGetTemp->DueAt();
            cycle.TimerGetTemp->CheckDue();
            if (!c.Hangs)
                while (cycle.Reader->Busy())
                    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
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
        while (cycle.Reader->Busy())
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

}  // namespace
