#include "cycle/CycleSettings.h"

#include "cycle/AlarmCommandLine.h"
#include "cycle/AlarmLimitSettings.h"
#include "cycle/CalibrationSettings.h"
#include "cycle/OutputTarget.h"
#include "hid/UsbPort.h"
#include "os/VisibleText.h"
#include "settings/MonitoringSettingsReader.h"
#include "settings/MqttSettingsReader.h"
#include "settings/SensorNameReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>
#include <array>
#include <limits>

namespace {

// The reading interval in milliseconds: at least two seconds, and an interval too long for a signed
// 32-bit count is held at the longest whole second that fits.
int32_t ReadingInterval(int32_t seconds) {
    const int64_t ms = int64_t{seconds} * 1000;
    constexpr int64_t longest = std::numeric_limits<int32_t>::max() / 1000 * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(ms, 2000, longest));
}

// A password in a file that other users may read is theirs too: say so, and go on.
bool OthersMayRead(const std::string& fileName) {
    struct stat status {};
    return stat(fileName.c_str(), &status) == 0 && (status.st_mode & (S_IRGRP | S_IROTH));
}

constexpr std::array<const char*, 3> OwnFiles = {"KORVELIN.ini", "KORVELIN.dat", "KORVELIN.csv"};

// Which of the program's own files the path leads to, itself or through a link, or nothing: the
// metrics written there would replace the settings or the readings.
const char* OwnFileAt(const std::string& path, const std::string& workDir) {
    const std::optional<OutputTarget> target = FindOutputTarget(path);
    struct stat folder {};
    struct stat work {};
    if (!target || fstat(target->Directory.Get(), &folder) != 0 || stat(workDir.c_str(), &work) != 0)
        return nullptr;
    struct stat file {};
    const bool exists = fstatat(target->Directory.Get(), target->Name.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0;
    const bool sameFolder = folder.st_dev == work.st_dev && folder.st_ino == work.st_ino;
    for (const char* own : OwnFiles) {
        struct stat ours {};
        if (sameFolder && target->Name == own)
            return own;
        // A hard link is the same file under another name.
        if (exists && stat((workDir + '/' + own).c_str(), &ours) == 0 && ours.st_dev == file.st_dev &&
            ours.st_ino == file.st_ino)
            return own;
    }
    return nullptr;
}

// A port the kernel would never name matches no device, so a typo watches nothing instead of
// whichever sensor comes first.
QString ReadPortFilter(const ProfileReader& ini, std::vector<std::string>& complaints) {
    const QString port = ini.Text("HID", "Port", "*");
    if (port != QLatin1String("*") && !IsUsbPort(port))
        complaints.push_back("[HID] Port " + QuotedText(port.toStdString()) +
                             " is not a USB port as the kernel names one (as 1-1.2); no device is watched");
    return port;
}

// A week: longer than anyone waits for a reminder, short enough for any millisecond count.
constexpr int32_t MaxRepeatMinutes = 7 * 24 * 60;

// [ALARM] Stale, at most a week; a time shorter than two reading intervals would raise the alarm
// between two readings of a sensor that answers slowly, so it is made two intervals.
int32_t StaleSeconds(int32_t seconds, int32_t readingMs) {
    if (seconds <= 0)
        return 0;
    return std::clamp(seconds, 2 * (readingMs / 1000), MaxRepeatMinutes * 60);
}

}  // namespace

CycleSettings ReadCycleSettings(const ProfileReader& ini, const std::string& workDir, const QString& machine) {
    const auto text = [&](const char* key) { return ini.Text("HID", key, "*"); };
    CycleSettings settings;
    settings.Filters = {text("ProductName"), text("VendorName"), text("ProductID"), text("VendorID")};
    settings.GetTempMs = ReadingInterval(ini.ReadInteger("TIMERS", "GetTemp", 2));
    settings.Counter = static_cast<uint32_t>(std::max(ini.ReadInteger("TIMERS", "Counter", 30), 0));
    settings.FlushPresentFile = ini.ReadInteger("FILES", "Flush", 1) != 0;
    settings.AlarmPublished = ini.ReadInteger("ALARM", "Publish", 0) == 1;
    std::vector<std::string>& complaints = settings.Complaints;
    settings.Filters.Port = ReadPortFilter(ini, complaints);
    settings.Machine = machine;
    settings.Alarm = {ReadAlarmLimit(ini, "High", complaints), ReadAlarmLimit(ini, "Low", complaints),
                      std::clamp(ini.ReadInteger("ALARM", "Repeat", 0), 0, MaxRepeatMinutes),
                      StaleSeconds(ini.ReadInteger("ALARM", "Stale", 0), settings.GetTempMs)};
    settings.AlarmCommand = ReadAlarmCommand(ini, workDir, complaints);
    const std::optional<QString> name = ReadSensorName(ini, complaints);
    settings.Name = name.value_or(QString());
    if (name)
        settings.Mqtt = ReadMqttSettings(ini, machine, complaints, settings.Name);
    settings.HttpListen = ReadHttpListen(ini, complaints);
    settings.HttpHosts = ReadHttpHosts(ini, complaints);
    if (name)
        settings.MetricsTextFile = ReadMetricsTextFile(ini, workDir, complaints);
    const std::string& metricsFile = settings.MetricsTextFile;
    if (const char* own = metricsFile.empty() ? nullptr : OwnFileAt(metricsFile, workDir)) {
        complaints.push_back("[METRICS] TextFile " + QuotedText(metricsFile) + " leads to " + own +
                             ", a file of Korvelin's own; no metrics are written");
        settings.MetricsTextFile.clear();
    }
    const std::string iniFile = workDir + "/KORVELIN.ini";
    if (settings.Mqtt && !settings.Mqtt->Password.isEmpty() && OthersMayRead(iniFile))
        complaints.push_back(iniFile +
                             " holds the MQTT password and other users may read it; "
                             "make it readable by its owner only (chmod 600)");
    settings.Calibration = ReadCalibration(ini, complaints);
    settings.SeriesCount = std::clamp(ini.ReadInteger("VIEW", "SeriesCount", 5), 5, 1000000);
    return settings;
}
