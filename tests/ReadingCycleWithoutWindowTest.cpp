#include "cycle/ReadingCycle.h"
#include "cycle/SensorReport.h"
#include "hid/FeatureReader.h"
#include "mock/FixedClock.h"
#include "os/Timer.h"
#include "simulation/SimulatedHid.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

}  // namespace
