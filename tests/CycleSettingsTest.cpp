#include "cycle/CycleSettings.h"
#include "util/UnderEachLocale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <fstream>

namespace {

std::vector<std::string> Hosts(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

// Every key the cycle takes, read into the value without a cycle: defaults, limits and what is left
// out with a complaint.
TEST(CycleSettings, KeysAreTakenIntoTheValue) {
    const struct {
        const char* Ini;
        const char* ProductName;
        int32_t GetTempMs;
        uint32_t Counter;
        std::optional<double> High, Low;
        int32_t Repeat;
        const char* MqttHost;  // nullptr: no MQTT
        const char* Listen;    // nullptr: nothing served
        std::vector<std::string> HttpHosts;
        const char* MetricsFile;
        int SeriesCount;
        std::vector<std::string> Complaints;
    } cases[] = {
        {"", "*", 2000, 30, {}, {}, 0, nullptr, nullptr, {}, "", 5, {}},
        {"[HID]\nProductName=Thermo\n[TIMERS]\nGetTemp=7\nCounter=-4\n[VIEW]\nSeriesCount=2000000",
         "Thermo",
         7000,
         0,
         {},
         {},
         0,
         nullptr,
         nullptr,
         {},
         "",
         1000000,
         {}},
        {"[ALARM]\nHigh=30\nLow=-5\nRepeat=99999999",
         "*",
         2000,
         30,
         30,
         -5,
         7 * 24 * 60,
         nullptr,
         nullptr,
         {},
         "",
         5,
         {}},
        {"[ALARM]\nLow=x\nRepeat=-3",
         "*",
         2000,
         30,
         {},
         {},
         0,
         nullptr,
         nullptr,
         {},
         "",
         5,
         {"[ALARM] Low \"x\" is not a number; no alarm below"}},
        {"[MQTT]\nHost=broker\n[HTTP]\nListen=9101\nHosts=a.example, [::1]\n[METRICS]\nTextFile=/tmp/k.prom",
         "*",
         2000,
         30,
         {},
         {},
         0,
         "broker",
         "127.0.0.1:9101",
         Hosts({"a.example", "::1"}),
         "/tmp/k.prom",
         5,
         {}},
        // Each key's complaint, in the order the keys are read: MQTT, Listen, Hosts, TextFile.
        {"[METRICS]\nTextFile=out/\n[HTTP]\nHosts=a:80\nListen=x\n[MQTT]\nHost=b\nTopic=a/#",
         "*",
         2000,
         30,
         {},
         {},
         0,
         "b",
         nullptr,
         {},
         "",
         5,
         {"[MQTT] Topic \"a/#\" holds + or #, MQTT's wildcards; publishing under \"korvelin/machine\" instead",
          "[HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served",
          "[HTTP] Hosts \"a:80\" is not a host name or an [IPV6] address; it is left out",
          "[METRICS] TextFile \"out/\" names a folder, not a file; no metrics are written"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("machine"));
        EXPECT_EQ(s.Filters.ProductName, c.ProductName);
        EXPECT_EQ(s.Filters.VendorID, "*");
        EXPECT_EQ(s.GetTempMs, c.GetTempMs);
        EXPECT_EQ(s.Counter, c.Counter);
        EXPECT_EQ(s.Alarm.High, c.High);
        EXPECT_EQ(s.Alarm.Low, c.Low);
        EXPECT_EQ(s.Alarm.RepeatMinutes, c.Repeat);
        EXPECT_EQ(s.Mqtt ? s.Mqtt->Host.toStdString() : "-", c.MqttHost ? c.MqttHost : "-");
        EXPECT_EQ(s.HttpListen ? s.HttpListen->Text() : "-", c.Listen ? c.Listen : "-");
        EXPECT_EQ(s.HttpHosts, c.HttpHosts);
        EXPECT_EQ(s.MetricsTextFile, c.MetricsFile);
        EXPECT_EQ(s.SeriesCount, c.SeriesCount);
        EXPECT_EQ(s.Complaints, c.Complaints);
        EXPECT_EQ(s.Machine, "machine");
    }
}

// What the work folder holds: a metrics file that would overwrite the program's own files is left
// out, a relative one is taken from the folder, and a password others may read is told after the
// keys' complaints.
TEST(CycleSettings, TheWorkFolderIsCheckedForOwnFilesAndTheReadablePassword) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string work = dir.path().toStdString();
    const std::string iniFile = work + "/KORVELIN.ini";
    const std::string ini = "[MQTT]\nHost=b\nPassword=secret\n[HTTP]\nListen=x\n[METRICS]\nTextFile=";
    std::ofstream(iniFile) << ini;
    const struct {
        mode_t Mode;
        const char* TextFile;
        std::string MetricsFile;
        std::vector<std::string> Complaints;
    } cases[] = {
        {0600,
         "metrics.prom",
         work + "/metrics.prom",
         {"[HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served"}},
        {0644,
         "KORVELIN.csv",
         "",
         {"[HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served",
          "[METRICS] TextFile \"" + work +
              "/KORVELIN.csv\" leads to KORVELIN.csv, a file of Korvelin's own; "
              "no metrics are written",
          iniFile + " holds the MQTT password and other users may read it; make it readable by its owner only "
                    "(chmod 600)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TextFile);
        ASSERT_EQ(chmod(iniFile.c_str(), c.Mode), 0);
        const CycleSettings s =
            ReadCycleSettings(ProfileReader::FromBytes(ini + c.TextFile), work, QStringLiteral("machine"));
        EXPECT_EQ(s.MetricsTextFile, c.MetricsFile);
        EXPECT_EQ(s.Complaints, c.Complaints);
    }
}

// A port the kernel never names is told, before the other keys' complaints, and kept as the filter
// so that it matches no device rather than any.
TEST(CycleSettings, APortThatIsNoUsbPortIsToldAndMatchesNothing) {
    const std::string noPort = " is not a USB port as the kernel names one (as 1-1.2); no device is watched";
    const struct {
        const char* Ini;
        const char* Port;
        std::vector<std::string> Complaints;
    } cases[] = {
        {"", "*", {}},
        {"[HID]\nPort=*\n", "*", {}},
        {"[HID]\nPort=1-1.2\n", "1-1.2", {}},
        {"[hid]\nport=3-2\n", "3-2", {}},
        {"[HID]\nPort=\n", "", {"[HID] Port \"\"" + noPort}},
        {"[HID]\nPort=usb1\n", "usb1", {"[HID] Port \"usb1\"" + noPort}},
        {"[HID]\nPort=1-1.2:1.0\n", "1-1.2:1.0", {"[HID] Port \"1-1.2:1.0\"" + noPort}},
        {"[HID]\nPort=\"1-1 \"\n", "1-1 ", {"[HID] Port \"1-1 \"" + noPort}},
        {"[HID]\nPort=1-1*\n", "1-1*", {"[HID] Port \"1-1*\"" + noPort}},
        {"[HID]\nPort=1-\x1b\n[HTTP]\nListen=x\n",
         "1-\x1b",
         {"[HID] Port \"1-\\x1b\"" + noPort, "[HTTP] Listen \"x\" has no port from 1 to 65535; nothing is served"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("m"));
        EXPECT_EQ(s.Filters.Port, QString::fromLatin1(c.Port));
        EXPECT_EQ(s.Complaints, c.Complaints);
    }
}

// Only Flush=0 spares KORVELIN.dat its flush; anything else, a number or not, keeps it.
TEST(CycleSettings, OnlyFlushZeroLeavesThePresentFileUnflushed) {
    const struct {
        const char* Ini;
        bool Flush;
    } cases[] = {
        {"", true},
        {"[FILES]\nFlush=0", false},
        {"[files]\nflush=0x0", false},
        {"[FILES]\nFlush=1", true},
        {"[FILES]\nFlush=2", true},
        {"[FILES]\nFlush=no", true},
        {"[FILES]\nFlush=", true},
        {"[TIMERS]\nFlush=0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("m"));
        EXPECT_EQ(s.FlushPresentFile, c.Flush);
        EXPECT_TRUE(s.Complaints.empty());
    }
}

// The filters are the file's text whichever code page it is in.
TEST(CycleSettings, FiltersAreDecodedAsTheFileIs) {
    const struct {
        std::string Ini;
        QString VendorName;
    } cases[] = {
        {"[HID]\nVendorName=\xCC\xE5\xF2\xE5\xEE\n", QStringLiteral(u"Метео")},
        {"[HID]\nVendorName=\xD0\x9C\xD0\xB5\xD1\x82\xD0\xB5\xD0\xBE\n", QStringLiteral(u"Метео")},
    };
    for (const auto& c : cases) {
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("m"));
        EXPECT_EQ(s.Filters.VendorName, c.VendorName);
        EXPECT_EQ(s.Filters.ProductName, "*");
    }
}

}  // namespace

// [CALIBRATION]: an offset or the line through two points, numbers with a point or a comma under any
// locale; keys that make no sense are one complaint each and no calibration at all.
TEST(CycleSettings, CalibrationIsAnOffsetOrALineThroughTwoPoints) {
    const std::string Largest = "17" + std::string(307, '0');
    const struct {
        std::string Ini;
        std::optional<std::pair<double, double>> Line;  // slope, offset
        std::vector<std::string> Complaints;
    } cases[] = {
        {"[CALIBRATION]\n", {}, {}},
        {"[CALIBRATION]\nOffset=-1.25", std::pair(1.0, -1.25), {}},
        {"[CALIBRATION]\nOffset=0,75", std::pair(1.0, 0.75), {}},
        {"[CALIBRATION]\nOffset = +2 ", std::pair(1.0, 2.0), {}},
        {"[CALIBRATION]\nOffset=-50", std::pair(1.0, -50.0), {}},
        {"[CALIBRATION]\nRead1=20\nTrue1=21\nRead2=30\nTrue2=32", std::pair(1.1, -1.0), {}},
        {"[CALIBRATION]\nRead1=30,5\nTrue1=29\nRead2=-10,5\nTrue2=-12", std::pair(1.0, -1.5), {}},
        {"[CALIBRATION]\nOffset=1.5°", {}, {"[CALIBRATION] Offset \"1.5°\" is not a number; no calibration"}},
        {"[CALIBRATION]\nOffset=50.01",
         {},
         {"[CALIBRATION] Offset \"50.01\" corrects a reading between -55 and 125 °C by more than 50 °C; no "
          "calibration"}},
        {"[CALIBRATION]\nOffset=-60",
         {},
         {"[CALIBRATION] Offset \"-60\" corrects a reading between -55 and 125 °C by more than 50 °C; no "
          "calibration"}},
        {"[CALIBRATION]\nRead1=20\nTrue1=21\nRead2=20\nTrue2=25",
         {},
         {"[CALIBRATION] Read1 and Read2 are the same reading, which no line runs through twice; no calibration"}},
        // Right at both points, but twice the slope: 70 °C off at 125 °C.
        {"[CALIBRATION]\nRead1=20\nTrue1=20\nRead2=30\nTrue2=40",
         {},
         {"[CALIBRATION] the line through the two points corrects a reading between -55 and 125 °C by more than "
          "50 °C; no calibration"}},
        // A falling line is never a thermometer's.
        {"[CALIBRATION]\nRead1=20\nTrue1=30\nRead2=30\nTrue2=20",
         {},
         {"[CALIBRATION] the line through the two points corrects a reading between -55 and 125 °C by more than "
          "50 °C; no calibration"}},
        // Points at the ends of a double's range: the line's slope is infinity over infinity.
        {"[CALIBRATION]\nRead1=" + Largest + "\nTrue1=" + Largest + "\nRead2=-" + Largest + "\nTrue2=-" + Largest,
         {},
         {"[CALIBRATION] the line through the two points corrects a reading between -55 and 125 °C by more than "
          "50 °C; no calibration"}},
        {"[CALIBRATION]\nRead1=x\nTrue1=21\nRead2=30\nTrue2=3.2.1",
         {},
         {"[CALIBRATION] Read1 \"x\" is not a number; no calibration",
          "[CALIBRATION] True2 \"3.2.1\" is not a number; no calibration"}},
        {"[CALIBRATION]\nRead1=20\nTrue1=21",
         {},
         {"[CALIBRATION] two points need Read1, True1, Read2 and True2; Read2, True2 not set; no calibration"}},
        {"[CALIBRATION]\nOffset=1\nRead1=20\nTrue1=21\nRead2=30\nTrue2=32",
         {},
         {"[CALIBRATION] has both Offset and two points; set one of them; no calibration"}},
    };
    UnderEachLocale([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Ini);
            const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("machine"));
            ASSERT_EQ(s.Calibration.has_value(), c.Line.has_value());
            // Near, not equal: arm64 compilers fuse the line's multiply and add, a few units in the last
            // place away from the separate steps.
            if (c.Line) {
                EXPECT_NEAR(s.Calibration->Slope, c.Line->first, 1e-12);
                EXPECT_NEAR(s.Calibration->Offset, c.Line->second, 1e-12);
            }
            EXPECT_EQ(s.Complaints, c.Complaints);
        }
    });
}
