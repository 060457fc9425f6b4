#include "hid/FeatureReader.h"
#include "mock/FixedClock.h"
#include "os/Log.h"
#include "os/Timer.h"
#include "service/ServiceCycle.h"
#include "simulation/Scenario.h"
#include "util/ReadingFileCases.h"
#include "util/ThermometerReport.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

// A thermometer the filters "ProductID=1503" watch, under the maker's vendor id.
SimulatedHid::Sensor Thermometer1503(const QString& product, const QString& vendor) {
    SimulatedHid::Sensor sensor;
    sensor.Product = product;
    sensor.Vendor = vendor;
    sensor.VendorId = 5824;
    sensor.ProductId = 1503;
    return sensor;
}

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
    void Start(std::unique_ptr<SimulatedHid> backend = std::make_unique<SimulatedHid>()) {
        hid = backend.get();
        cycle = std::make_unique<ServiceCycle>(std::move(backend),
                                               QFile::encodeName(QDir(work.path()).absolutePath()).toStdString());
        cycle->Start();
        QCoreApplication::processEvents();
    }
    // KORVELIN.ini written, then the service started with its lines on stderr caught.
    void StartSaying(const QByteArray& settings) {
        WriteSettings(settings);
        testing::internal::CaptureStderr();
        Start();
    }
    // The reading files' cases' keyboard and thermometer, attached.
    void StartWithCaseDevices() {
        Start();
        PlugCaseDevices(*hid);
        QCoreApplication::processEvents();
    }
    void PlugThermometer(SimulatedHid::Sensor thermometer) {
        hid->Plug("thermometer", std::move(thermometer));
        QCoreApplication::processEvents();
    }
    void Tick() {
        cycle->Cycle.TimerGetTempTimer(cycle->Cycle.TimerGetTemp);
        while (cycle->Cycle.Reader->Busy())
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
        StartWithCaseDevices();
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
    StartWithCaseDevices();
    hid->SetReport(CaseThermometer, ThermometerReport(false, 23, 8));
    Tick();
    Tick();
    hid->SetReport(CaseThermometer, ThermometerReport(true, 255, 0));
    Tick();
    Tick();
    hid->SetReport(CaseThermometer, ThermometerReport(false, 25, 0));
    Tick();
    // Both names taken by folders: neither file can be written, until they are gone.
    QDir folder(work.path());
    ASSERT_TRUE(folder.remove("KORVELIN.dat") && folder.remove("KORVELIN.csv"));
    ASSERT_TRUE(folder.mkdir("KORVELIN.dat") && folder.mkdir("KORVELIN.csv"));
    Tick();
    Tick();
    ASSERT_TRUE(folder.rmdir("KORVELIN.dat") && folder.rmdir("KORVELIN.csv"));
    Tick();
    const std::string workDir = cycle->Cycle.WorkDir;
    hid->Unplug(CaseThermometer);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    cycle.reset();
    const std::string said = testing::internal::GetCapturedStderr();

    const std::string expected =
        "korvelind: settings: HID ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"; "
        "TIMERS GetTemp=5 Counter=1; MQTT Host=\"127.0.0.1\" Port=1 User=\"alice\" with a password "
        "Topic=\"korvelin/" +
        QSysInfo::machineHostName().toStdString() +
        "\" "
        "DiscoveryPrefix=\"homeassistant\"; HTTP off; METRICS off; ALARM High=24 Low=none Repeat=0\n"
        "korvelind: waiting for a device: ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"\n"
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
        "korvelind: device removed\n"
        "korvelind: waiting for a device: ProductName=\"\u0422\u0435\u0440\u043c\u043e\u043c\u0435\u0442\u0440\" "
        "VendorName=\"Korvelin\" ProductID=\"1503\" VendorID=\"5824\"\n";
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

// One line when the reading goes for want of valid reports, with why, and one when reads recover:
// none for the ticks between, however many.
TEST_F(ServiceCycleTest, ReadsThatFailOrHangAreToldWhenTheReadingGoesAndWhenItComesBack) {
    const std::vector<uint8_t> valid = ThermometerReport(false, 23, 8);
    const struct {
        const char* Name;
        bool Hangs;
        const char* Gone;
    } cases[] = {
        {"failing reads", false, "korvelind: reading gone: reads failing, no valid report for 6 s\n"},
        {"a hung read", true, "korvelind: reading gone: a read hangs, no answer for 4 s\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        cycle.reset();
        WriteSettings("[HID]\r\nProductID=1503\r\n[TIMERS]\r\nGetTemp=2\r\n");
        testing::internal::CaptureStderr();
        StartWithCaseDevices();
        testing::internal::GetCapturedStderr();
        const auto tick = [&] {
            clock.Steady = cycle->Cycle.TimerGetTemp->DueAt();
            cycle->Cycle.TimerGetTemp->CheckDue();
            while (!c.Hangs && cycle->Cycle.Reader->Busy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        testing::internal::CaptureStderr();
        hid->SetReport(CaseThermometer, valid);
        tick();
        if (c.Hangs)
            hid->Hang(CaseThermometer, ScenarioStep::MaxSeconds);
        else
            hid->Fail(CaseThermometer);
        for (int i = 0; i < 6; ++i)
            tick();
        hid->SetReport(CaseThermometer, valid);
        while (cycle->Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        tick();
        tick();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("korvelind: reading 23.50\u00b0C\n") + c.Gone +
                                                              "korvelind: reads recovered: reading 23.50\u00b0C\n");
    }
}

// A metrics file named as one of the program's own files, or reached through a link to one, is
// refused with one line: the settings and the readings stay what they are.
TEST_F(ServiceCycleTest, AMetricsFileThatIsOneOfKorvelinsOwnIsRefused) {
    const std::string folder = QFile::encodeName(QDir(work.path()).absolutePath()).toStdString();
    const struct {
        const char* TextFile;
        const char* Own;  // nullptr: the metrics are written there
        std::function<bool()> Prepare;
    } cases[] = {
        {"KORVELIN.csv", "KORVELIN.csv", [] { return true; }},
        {"KORVELIN.ini", "KORVELIN.ini", [] { return true; }},
        {"./KORVELIN.dat", "KORVELIN.dat", [] { return true; }},
        {"", "KORVELIN.csv", [] { return true; }},  // the absolute path
        {"history-link", "KORVELIN.csv",
         [&] { return symlink("KORVELIN.csv", (folder + "/history-link").c_str()) == 0; }},
        {"settings-copy", "KORVELIN.ini",
         [&] { return link((folder + "/KORVELIN.ini").c_str(), (folder + "/settings-copy").c_str()) == 0; }},
        {"korvelin.csv", nullptr, [] { return true; }},
    };
    for (const auto& c : cases) {
        const std::string textFile = *c.TextFile ? c.TextFile : folder + "/KORVELIN.csv";
        SCOPED_TRACE(textFile);
        cycle.reset();
        for (const QString& name : QDir(work.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(work.path() + "/" + name);
        const QByteArray settings = "[HID]\r\nProductID=1503\r\n[TIMERS]\r\nCounter=1\r\n[METRICS]\r\nTextFile=" +
                                    QByteArray::fromStdString(textFile) + "\r\n";
        WriteSettings(settings);
        ASSERT_TRUE(c.Prepare());
        testing::internal::CaptureStderr();
        StartWithCaseDevices();
        hid->SetReport(CaseThermometer, ThermometerReport(false, 23, 8));
        Tick();
        Tick();
        cycle.reset();
        const std::string said = testing::internal::GetCapturedStderr();

        EXPECT_EQ(ReadWorkFile("KORVELIN.ini"), settings);
        EXPECT_TRUE(ReadWorkFile("KORVELIN.csv").startsWith("05.03.2009, ")) << ReadWorkFile("KORVELIN.csv").data();
        EXPECT_TRUE(ReadWorkFile("KORVELIN.dat").startsWith("05.03.2009, ")) << ReadWorkFile("KORVELIN.dat").data();
        const std::string refusal = "korvelind: [METRICS] TextFile \"" +
                                    (textFile.starts_with('/') ? "" : folder + "/") + textFile + "\" leads to " +
                                    (c.Own ? c.Own : "") + ", a file of Korvelin's own; no metrics are written\n";
        if (c.Own) {
            EXPECT_NE(said.find(refusal), std::string::npos) << said;
            EXPECT_EQ(said.find("TextFile", said.find("TextFile") + 1), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("leads to"), std::string::npos) << said;
            EXPECT_TRUE(ReadWorkFile(c.TextFile).contains("korvelin_sensor_present"));
        }
    }
}

// The settings line names [FILES] Flush only when it spares the current reading its flush, [ALARM]
// Publish only when it is 1 and a calibration only when one is set, as the line it makes, so the line
// of every earlier KORVELIN.ini stays as it was.
TEST_F(ServiceCycleTest, TheSettingsLineTellsTheNewKeysOnlyWhenSet) {
    const struct {
        const char* Settings;
        const char* LineEnd;
    } cases[] = {
        {"", "; METRICS off; ALARM off\n"},
        {"[FILES]\r\nFlush=1\r\n", "; METRICS off; ALARM off\n"},
        {"[FILES]\r\nFlush=0\r\n", "; METRICS off; ALARM off; FILES Flush=0\n"},
        {"[ALARM]\r\nHigh=30\r\n", "; ALARM High=30 Low=none Repeat=0\n"},
        {"[ALARM]\r\nHigh=30\r\nPublish=0\r\n", "; ALARM High=30 Low=none Repeat=0\n"},
        {"[ALARM]\r\nHigh=30\r\nPublish=1\r\n", "; ALARM High=30 Low=none Repeat=0 Publish=1\n"},
        {"[ALARM]\r\nHigh=30,50\r\nLow=-0.25\r\n", "; ALARM High=30.5 Low=-0.25 Repeat=0\n"},
        {"[CALIBRATION]\nOffset=-1,25\n", "; ALARM off; CALIBRATION Offset=-1.25\n"},
        {"[CALIBRATION]\nRead1=20\nTrue1=21\nRead2=30\nTrue2=32\n", "; ALARM off; CALIBRATION reading × 1.1 - 1\n"},
        {"[CALIBRATION]\nRead1=0\nTrue1=0,5\nRead2=100\nTrue2=90\n",
         "; ALARM off; CALIBRATION reading × 0.895 + 0.5\n"},
        {"[CALIBRATION]\nOffset=99\n", "; ALARM off\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Settings);
        StartSaying(c.Settings);
        cycle.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::size_t line = said.find("korvelind: settings: ");
        ASSERT_NE(line, std::string::npos) << said;
        const std::string settings = said.substr(line, said.find('\n', line) + 1 - line);
        EXPECT_TRUE(settings.ends_with(c.LineEnd)) << settings;
    }
}

// Nothing to watch yet: said once with what is waited for, not at every device that does not pass,
// and again once the watched device has gone.
TEST_F(ServiceCycleTest, TheServiceSaysOnceThatItWaitsForADeviceAndForWhich) {
    StartSaying("[HID]\r\nProductID=1503\r\n");
    SimulatedHid::Sensor keyboard;
    keyboard.Product = "Keyboard";
    keyboard.VendorId = 5824;
    keyboard.ProductId = 1504;
    hid->Plug("keyboard", keyboard);
    QCoreApplication::processEvents();
    hid->Plug("second keyboard", keyboard);
    QCoreApplication::processEvents();
    PlugThermometer(Thermometer1503("T", "V"));
    QCoreApplication::processEvents();
    hid->Unplug("thermometer");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    hid->Unplug("keyboard");
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    cycle.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        said.substr(said.find('\n') + 1),
        "korvelind: waiting for a device: ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"\n"
        "korvelind: device attached: ProductName=\"T\" VendorName=\"V\" ProductID=1503 VendorID=5824\n"
        "korvelind: device removed\n"
        "korvelind: waiting for a device: ProductName=\"T\" VendorName=\"V\" ProductID=\"1503\" VendorID=\"5824\"\n");
}

// The port is told where the owner chose one, as the four filters are; without it the lines read
// as they always did.
TEST_F(ServiceCycleTest, AChosenPortIsToldBesideTheFilters) {
    const struct {
        const char* Ini;
        std::string Port;  // as each line tells it
    } cases[] = {{"[HID]\r\nProductID=1503\r\n", ""}, {"[HID]\r\nProductID=1503\r\nPort=1-2\r\n", " Port=\"1-2\""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        cycle.reset();
        StartSaying(c.Ini);
        SimulatedHid::Sensor thermometer;
        thermometer.Product = "T";
        thermometer.ProductId = 1503;
        thermometer.Port = "1-2";
        hid->Plug("thermometer", thermometer);
        QCoreApplication::processEvents();
        cycle.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string filters = "ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"" + c.Port;
        EXPECT_NE(said.find("korvelind: settings: HID " + filters + "; TIMERS "), std::string::npos) << said;
        EXPECT_NE(said.find("korvelind: waiting for a device: " + filters + "\n"), std::string::npos) << said;
        EXPECT_NE(said.find("korvelind: device attached: ProductName=\"T\" VendorName=\"\" ProductID=1503 VendorID=0" +
                            c.Port + "\n"),
                  std::string::npos)
            << said;
    }
}

// Two sensors' services share one journal: a named one says its name in the settings it tells and
// on every line from the settings on, its complaints too; a refused name is told and names nothing.
TEST_F(ServiceCycleTest, ANamedSensorsServiceNamesItOnEveryLine) {
    const struct {
        const char* Sensor;
        const char* Said;
    } cases[] = {
        {"[SENSOR]\r\nName=fridge\r\n",
         "korvelind: fridge: [HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served\n"
         "korvelind: fridge: settings: SENSOR Name=fridge; HID ProductName=\"*\" VendorName=\"*\" "
         "ProductID=\"1503\" VendorID=\"*\"; TIMERS GetTemp=2 Counter=30; MQTT off; HTTP off; METRICS off; "
         "ALARM off\n"
         "korvelind: fridge: waiting for a device: ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" "
         "VendorID=\"*\"\n"
         "korvelind: fridge: device attached: ProductName=\"T\" VendorName=\"V\" ProductID=1503 VendorID=5824\n"},
        {"[SENSOR]\r\nName=fridge freezer\r\n",
         "korvelind: [SENSOR] Name \"fridge freezer\" holds a character other than ASCII letters, digits, - and _: "
         "nothing is published over MQTT and no metrics file is written, rather than under another sensor's "
         "names\n"
         "korvelind: [HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served\n"
         "korvelind: settings: HID ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"; "
         "TIMERS GetTemp=2 Counter=30; MQTT off; HTTP off; METRICS off; ALARM off\n"
         "korvelind: waiting for a device: ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"\n"
         "korvelind: device attached: ProductName=\"T\" VendorName=\"V\" ProductID=1503 VendorID=5824\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sensor);
        cycle.reset();
        StartSaying(QByteArray("[HID]\r\nProductID=1503\r\n[HTTP]\r\nListen=x\r\n") + c.Sensor);
        PlugThermometer(Thermometer1503("T", "V"));
        cycle.reset();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, c.Said);
        Log::Start("korvelind", true);
    }
}

// A device's strings cannot fake the fields after them, nor pass a typed "\x1b" off as an escape.
TEST_F(ServiceCycleTest, ADevicesStringsCannotFakeTheFieldsOfItsLine) {
    StartSaying("[HID]\r\nProductID=1503\r\n");
    PlugThermometer(
        Thermometer1503(QString::fromUtf8("typed \\x1b, real \x1b, turned \u202e"), "X\" ProductID=9999 VendorID=\"1"));
    cycle.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("korvelind: device attached: ProductName=\"typed \\\\x1b, real \\x1b, turned \\u202e\" "
                        "VendorName=\"X\\\" ProductID=9999 VendorID=\\\"1\" ProductID=1503 VendorID=5824\n"),
              std::string::npos)
        << said;
}

// Settings that are there but cannot be read would give the defaults, whose filters take any HID
// device: the service says why in one line and watches none.
TEST_F(ServiceCycleTest, SettingsThatCannotBeReadLeaveEveryDeviceUnwatched) {
    const std::string folder = QFile::encodeName(QDir(work.path()).absolutePath()).toStdString();
    const std::string ini = folder + "/KORVELIN.ini";
    const struct {
        const char* Why;
        std::function<bool()> Make;
    } cases[] = {
        {"is a folder", [&] { return mkdir(ini.c_str(), 0755) == 0; }},
        {"is no regular file", [&] { return mkfifo(ini.c_str(), 0644) == 0; }},
        {"is larger than 1 MiB",
         [&] {
             WriteSettings("[TIMERS]\r\nCounter=1\r\n");
             return truncate(ini.c_str(), (1 << 20) + 1) == 0;
         }},
        {"cannot be read: Too many levels of symbolic links",
         [&] { return symlink("KORVELIN.ini", ini.c_str()) == 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Why);
        cycle.reset();
        unlink(ini.c_str());
        rmdir(ini.c_str());
        ASSERT_TRUE(c.Make());
        testing::internal::CaptureStderr();
        StartWithCaseDevices();
        QCoreApplication::processEvents();
        EXPECT_EQ(cycle->Cycle.Device, nullptr);
        EXPECT_FALSE(cycle->Cycle.TimerGetTemp->Enabled());
        cycle.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "korvelind: " + ini + " " + c.Why +
                      ": no device is watched until korvelind is started again with settings it can read\n");
    }
    unlink(ini.c_str());
    rmdir(ini.c_str());
}

// What the service says first while nothing it may watch is plugged in.
const std::string WaitingFor1503 =
    "korvelind: waiting for a device: ProductName=\"*\" VendorName=\"*\" ProductID=\"1503\" VendorID=\"*\"\n";

TEST_F(ServiceCycleTest, ADeviceItMayNotOpenIsToldOnceForEachReasonAndEachPlug) {
    StartSaying("[HID]\r\nProductID=1503\r\n");
    const auto thermometer = [](int refusal) {
        SimulatedHid::Sensor sensor = Thermometer1503("Thermo", "Acme");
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
    EXPECT_EQ(said, WaitingFor1503 + "korvelind: cannot open " + first.toStdString() + values + "Permission denied\n" +
                        "korvelind: cannot open " + first.toStdString() + values + "Operation not permitted\n" +
                        "korvelind: cannot open " + second.toStdString() + values + "Operation not permitted\n" +
                        "korvelind: device attached: ProductName=\"Thermo\" VendorName=\"Acme\" ProductID=1503 "
                        "VendorID=5824\n");
}

TEST_F(ServiceCycleTest, ALookThatCannotTellWhetherADeviceIsRefusedNeitherTellsNorForgetsIt) {
    StartSaying("[HID]\r\nProductID=1503\r\n");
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

    EXPECT_EQ(said, WaitingFor1503 + "korvelind: cannot open " + identity.toStdString() +
                        " (ProductName=\"Thermo\" VendorName=\"\" ProductID=1503 VendorID=0): Permission denied\n");
}

}  // namespace

namespace {

// What keeps devices from being watched is one line each, with the reason the backend kept: that
// later changes go unnoticed once, at the start, and a device that would not open at its attach.
TEST_F(ServiceCycleTest, WhatKeepsDevicesFromBeingWatchedIsOneLineWithItsReason) {
    const struct {
        const char* WatchFailure;
        bool Openable;
        std::string Lines;  // after the settings line
    } cases[] = {
        {"", true, "korvelind: device attached: ProductName=\"Thermo\" VendorName=\"\" ProductID=1503 VendorID=0\n"},
        {"", false,
         "korvelind: device attached: ProductName=\"Thermo\" VendorName=\"\" ProductID=1503 VendorID=0\n"
         "korvelind: cannot open the device: the simulated sensor cannot be opened\n"},
        {"udev_new: Cannot allocate memory", true,
         "korvelind: device attached: ProductName=\"Thermo\" VendorName=\"\" ProductID=1503 VendorID=0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WatchFailure + std::string(c.Openable ? " openable" : " not openable"));
        cycle.reset();
        WriteSettings("[HID]\r\nProductID=1503\r\n");
        auto backend = std::make_unique<SimulatedHid>();
        hid = backend.get();
        hid->WatchFailure = QString::fromLatin1(c.WatchFailure);
        SimulatedHid::Sensor sensor;
        sensor.Product = "Thermo";
        sensor.ProductId = 1503;
        sensor.Openable = c.Openable;
        hid->Plug(CaseThermometer, std::move(sensor));
        testing::internal::CaptureStderr();
        Start(std::move(backend));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string unnoticed =
            *c.WatchFailure
                ? "korvelind: devices that come or go from now on are not noticed: " + std::string(c.WatchFailure) +
                      "\n"
                : "";
        const std::size_t settingsEnd = said.find('\n', said.find("korvelind: settings: "));
        ASSERT_NE(settingsEnd, std::string::npos) << said;
        EXPECT_EQ(said.substr(0, said.find("korvelind: settings: ")), unnoticed);
        EXPECT_EQ(said.substr(settingsEnd + 1), c.Lines);
    }
}

}  // namespace
