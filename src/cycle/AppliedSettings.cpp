/*
 * Puts newly read settings into force on the cycle. Plain values are copied, the outputs are
 * destroyed and built anew, and the alarm starts over; the outputs are told its limits last, since
 * Tell can reach them only once they are made. The MQTT and monitoring outputs come from entry
 * points of separate modules; when one is not found, that output is left out and the rest goes on.
 */
#include "cycle/ReadingCycle.h"

#include "cycle/AlarmCommandOutput.h"
#include "cycle/CycleSettings.h"
#include "cycle/MqttOutput.h"
#include "cycle/OutputModules.h"
#include "os/Clock.h"
#include "os/Log.h"
#include "os/Timer.h"

#include <QFile>

ProfileReader ReadingCycle::ReadProfile() const {
    // Without a working directory no settings file is looked for anywhere else: all defaults.
    return WorkDir.empty() ? ProfileReader::FromBytes({}) : ProfileReader(WorkDir + "/KORVELIN.ini");
}

void ReadingCycle::ApplyCycleSettings(const CycleSettings& settings) {
    Filters = settings.Filters;
    GetTempMs = settings.GetTempMs;
    Counter = settings.Counter;
    Calibration = settings.Calibration;
    FlushPresentFile = settings.FlushPresentFile;
    for (const std::string& complaint : settings.Complaints)
        Log::Warning(complaint);
    HttpListen = settings.HttpListen;
    MetricsTextFile = settings.MetricsTextFile;
    SensorName = settings.Name;
    // Destroying the old outputs also kills an alarm command that is still running. Mqtt points to
    // the publisher of one of them, so it is cleared along with them.
    Outputs.clear();
    Mqtt = nullptr;
    if (settings.Mqtt) {
        if (const auto make = reinterpret_cast<decltype(&KorvelinMakeMqttOutput)>(
                OutputModuleEntry("korvelin-mqtt-output.so", "KorvelinMakeMqttOutput", "MQTT"))) {
            MqttOutput* output = make({*settings.Mqtt, settings.Machine, Log::CurrentStyle()});
            Mqtt = &output->Publisher();
            Outputs.emplace_back(output);
        }
    }
    if (settings.HttpListen || !settings.MetricsTextFile.empty()) {
        if (const auto make = reinterpret_cast<decltype(&KorvelinMakeMonitoringOutput)>(
                OutputModuleEntry("korvelin-http-output.so", "KorvelinMakeMonitoringOutput", "monitoring"))) {
            // Stays empty when no TextFile is set. The lambda copies the path, since settings is
            // only a reference, but holds the cycle by pointer, so it must not be called once the
            // cycle is gone.
            std::function<void(const std::string&)> writer;
            if (!settings.MetricsTextFile.empty())
                writer = [this, path = settings.MetricsTextFile](const std::string& text) {
                    WriteMetricsFile(path, text);
                };
            Outputs.emplace_back(make({settings.HttpListen, settings.HttpHosts, settings.SeriesCount, std::move(writer),
                                       WorkDir.empty() ? std::string() : WorkDir + "/KORVELIN.csv", settings.Name,
                                       Log::CurrentStyle()}));
        }
    }
    AlarmCommand = settings.AlarmCommand;
    AlarmPublished = settings.AlarmPublished;
    if (!AlarmCommand.isEmpty())
        Outputs.push_back(std::make_unique<AlarmCommandOutput>(AlarmCommand, QFile::decodeName(WorkDir.c_str())));
    // The new alarm takes over nothing from the old one, and [ALARM] Repeat alone makes none.
    Alarm.reset();
    if (settings.Alarm.High || settings.Alarm.Low || settings.Alarm.StaleSeconds > 0)
        Alarm.emplace(settings.Alarm, Clock::Current().SteadyMs());
    // Set on each call, so the timer is also turned off when new settings drop Stale.
    TimerStale->SetEnabled(Alarm && settings.Alarm.StaleSeconds > 0 && !stopped_);
    // Limits alone keep the alarm on the desktop and in the log, as they always were.
    if (Alarm && settings.AlarmPublished)
        Tell([&settings](CycleObserver& output) { output.AlarmSetUp(settings.Alarm); });
}
