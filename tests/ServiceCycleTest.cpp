#include "hid/FeatureReader.h"
#include "mock/FixedClock.h"
#include "os/Log.h"
#include "os/Timer.h"
#include "service/ServiceCycle.h"
#include "util/ReadingFileCases.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

namespace {

// The service's face on simulated devices in a fresh working directory, with a fixed clock and its
// stderr lines caught.
class ServiceCycleTest : public ::testing::Test {
protected:
    ServiceCycleTest() {
        Clock::Install(&clock);
        Log::Start("korvelind", true);
    }
    ~ServiceCycleTest() override {
        cycle.reset();
        Clock::Install(nullptr);
        Log::Start("korvelin", false);
    }

    void WriteSettings(const QByteArray& text) {
        QFile file(work.path() + "/KORVELIN.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    void Start() {
        auto backend = std::make_unique<SimulatedHid>();
        hid = backend.get();
        cycle = std::make_unique<ServiceCycle>(std::move(backend),
                                               QFile::encodeName(QDir(work.path()).absolutePath()).toStdString());
        cycle->Start();
        QCoreApplication::processEvents();
    }
    void Tick() {
        cycle->TimerGetTempTimer(cycle->TimerGetTemp);
        while (cycle->Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ++clock.Now.Second;
    }
    QByteArray ReadWorkFile(const QString& name) const {
        QFile file(work.path() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir work;
    FixedClock clock;
    SimulatedHid* hid = nullptr;
    std::unique_ptr<ServiceCycle> cycle;
};

TEST_F(ServiceCycleTest, TheServiceWritesTheBytesEveryFaceWritesForTheSameReadings) {
    for (const ReadingFileCase& c : ReadingFileCases()) {
        SCOPED_TRACE(c.Name);
        cycle.reset();
        QFile::remove(work.path() + "/KORVELIN.dat");
        QFile::remove(work.path() + "/KORVELIN.csv");
        clock.Now = {2009, 3, 5, 9, 7, 3};
        WriteSettings(c.Settings);
        testing::internal::CaptureStderr();
        Start();
        PlugCaseDevices(*hid);
        QCoreApplication::processEvents();
        for (const std::vector<uint8_t>& report : c.Reports) {
            hid->SetReport(CaseThermometer, report);
            Tick();
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), c.Present);
        EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), c.History);
    }
}

TEST_F(ServiceCycleTest, EveryChangeOfStateIsOneLineAndReadingsAreNone) {
    WriteSettings(
        "[HID]\r\nProductID=1503\r\n[TIMERS]\r\nCounter=1\r\nGetTemp=5\r\n"
        "[MQTT]\r\nHost=127.0.0.1\r\nPort=1\r\nUser=alice\r\nPassword=secret-word\r\n"
        "[ALARM]\r\nHigh=24\r\n");
    QFile::setPermissions(work.path() + "/KORVELIN.ini", QFile::ReadOwner | QFile::WriteOwner);
    testing::internal::CaptureStderr();
    Start();
    PlugCaseDevices(*hid);
    QCoreApplication::processEvents();
    hid->SetReport(CaseThermometer, {0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0});
    Tick();
    Tick();
    hid->SetReport(CaseThermometer, {0, 1, 255, 0, 0x55, 0xAA, 0, 0, 0});
    Tick();
    Tick();
    hid->SetReport(CaseThermometer, {0, 0, 25, 0, 0x55, 0xAA, 0, 0, 0});
    Tick();
    // Both names taken by folders: neither file can be written, until they are gone.
    QDir folder(work.path());
    ASSERT_TRUE(folder.remove("KORVELIN.dat") && folder.remove("KORVELIN.csv"));
    ASSERT_TRUE(folder.mkdir("KORVELIN.dat") && folder.mkdir("KORVELIN.csv"));
    Tick();
    Tick();
    ASSERT_TRUE(folder.rmdir("KORVELIN.dat") && folder.rmdir("KORVELIN.csv"));
    Tick();
    const std::string workDir = cycle->WorkDir;
    hid->Unplug(CaseThermometer);
    QCoreApplication::processEvents();
    cycle.reset();
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string expected =
        "korvelind: settings: HID ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"; "
        "TIMERS GetTemp=5 Counter=1; MQTT Host=\"127.0.0.1\" Port=1 User=\"alice\" with a password "
        "Topic=\"korvelin/" +
        QSysInfo::machineHostName().toStdString() +
        "\" "
        "DiscoveryPrefix=\"homeassistant\"; ALARM High=24 Low=none Repeat=0\n"
        "korvelind: device attached: ProductName=\"\u0422\u0435\u0440\u043c\u043e\u043c\u0435\u0442\u0440\" "
        "VendorName=\"Korvelin\" ProductID=1503 VendorID=5824\n"
        "korvelind: reading 23.50\u00b0C\n"
        "korvelind: sensor absent\n"
        "korvelind: reading 25.0\u00b0C\n"
        "korvelind: alarm: \u0422\u0435\u043c\u043f\u0435\u0440\u0430\u0442\u0443\u0440\u0430 25.0\u00b0C "
        "\u0432\u044b\u0448\u0435 24\u00b0C\n"
        "korvelind: " +
        workDir +
        "/KORVELIN.dat: cannot be written\n"
        "korvelind: " +
        workDir +
        "/KORVELIN.csv: cannot be written\n"
        "korvelind: " +
        workDir +
        "/KORVELIN.dat: written again\n"
        "korvelind: " +
        workDir +
        "/KORVELIN.csv: written again\n"
        "korvelind: device removed\n";
    // The broker's lines come from its own thread at their own time; they are not this test's.
    std::string ours;
    for (size_t at = 0, end; at < said.size(); at = end + 1) {
        end = said.find('\n', at);
        const std::string line = said.substr(at, end - at + 1);
        if (line.find("MQTT broker") == std::string::npos)
            ours += line;
    }
    EXPECT_EQ(ours, expected);
    EXPECT_EQ(said.find("secret-word"), std::string::npos);
}

TEST_F(ServiceCycleTest, ADeviceItMayNotOpenIsToldOnceForEachReasonAndEachPlug) {
    WriteSettings("[HID]\r\nProductID=1503\r\n");
    testing::internal::CaptureStderr();
    Start();
    const auto thermometer = [](int refusal) {
        SimulatedHid::Sensor sensor;
        sensor.Product = "Thermo";
        sensor.Vendor = "Acme";
        sensor.VendorId = 5824;
        sensor.ProductId = 1503;
        sensor.Refusal = refusal;
        return sensor;
    };
    // Each plug or unplug of another device is a fresh look at every device present.
    const auto lookAgain = [this] {
        hid->Plug("other", SimulatedHid::Sensor{});
        QCoreApplication::processEvents();
    };
    SimulatedHid::Sensor keyboard;
    keyboard.ProductId = 1504;
    keyboard.Refusal = EACCES;
    hid->Plug("keyboard", std::move(keyboard));  // the filters would not watch it
    const QString first = hid->Plug("thermometer", thermometer(EACCES)).Identity;
    QCoreApplication::processEvents();
    lookAgain();
    lookAgain();
    hid->Find("thermometer")->Refusal = EPERM;
    lookAgain();
    lookAgain();
    const QString second = hid->Plug("thermometer", thermometer(EPERM)).Identity;
    QCoreApplication::processEvents();
    lookAgain();
    hid->Find("thermometer")->Refusal = 0;
    lookAgain();
    cycle.reset();
    std::string said = testing::internal::GetCapturedStderr();
    said.erase(0, said.find('\n') + 1);  // the settings

    const std::string values = " (ProductName=\"Thermo\" VendorName=\"Acme\" ProductID=1503 VendorID=5824): ";
    EXPECT_EQ(said, "korvelind: cannot open " + first.toStdString() + values + "Permission denied\n" +
                        "korvelind: cannot open " + first.toStdString() + values + "Operation not permitted\n" +
                        "korvelind: cannot open " + second.toStdString() + values + "Operation not permitted\n" +
                        "korvelind: device attached: ProductName=\"Thermo\" VendorName=\"Acme\" ProductID=1503 "
                        "VendorID=5824\n");
}

TEST_F(ServiceCycleTest, ALookThatCannotTellWhetherADeviceIsRefusedNeitherTellsNorForgetsIt) {
    WriteSettings("[HID]\r\nProductID=1503\r\n");
    testing::internal::CaptureStderr();
    Start();
    SimulatedHid::Sensor locked;
    locked.Product = "Thermo";
    locked.ProductId = 1503;
    locked.Refusal = EACCES;
    locked.SettingUp = true;
    SimulatedHid::Sensor& sensor = hid->Plug("thermometer", std::move(locked));
    const QString identity = sensor.Identity;
    QCoreApplication::processEvents();
    // Whether the system still sets the device up at a look; each plug of another device is a look.
    for (const bool settingUp : {false, true, false, true, true, false}) {
        sensor.SettingUp = settingUp;
        hid->Plug("other", SimulatedHid::Sensor{});
        QCoreApplication::processEvents();
    }
    cycle.reset();
    std::string said = testing::internal::GetCapturedStderr();
    said.erase(0, said.find('\n') + 1);  // the settings

    EXPECT_EQ(said, "korvelind: cannot open " + identity.toStdString() +
                        " (ProductName=\"Thermo\" VendorName=\"\" ProductID=1503 VendorID=0): Permission denied\n");
}

}  // namespace
