#include "cycle/ReadingCycle.h"

#include "cycle/CycleSettings.h"
#include "cycle/MqttOutput.h"
#include "cycle/OutputModules.h"
#include "os/Log.h"

ProfileReader ReadingCycle::ReadProfile() const {
    // Without a working directory no settings file is looked for anywhere else: all defaults.
    return WorkDir.empty() ? ProfileReader::FromBytes({}) : ProfileReader(WorkDir + "/KORVELIN.ini");
}

void ReadingCycle::ApplyCycleSettings(const CycleSettings& settings) {
    Filters = settings.Filters;
    GetTempMs = settings.GetTempMs;
    Counter = settings.Counter;
    for (const std::string& complaint : settings.Complaints)
        Log::Warning(complaint);
    HttpListen = settings.HttpListen;
    MetricsTextFile = settings.MetricsTextFile;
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
            std::function<void(const std::string&)> writer;
            if (!settings.MetricsTextFile.empty())
                writer = [this, path = settings.MetricsTextFile](const std::string& text) {
                    WriteMetricsFile(path, text);
                };
            Outputs.emplace_back(make({settings.HttpListen, settings.HttpHosts, settings.SeriesCount, std::move(writer),
                                       Log::CurrentStyle()}));
        }
    }
    Alarm.reset();
    if (settings.Alarm.High || settings.Alarm.Low)
        Alarm.emplace(settings.Alarm);
}
