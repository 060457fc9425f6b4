#include "cycle/ReadingCycle.h"

#include "cycle/CycleSettings.h"
#include "cycle/MonitoringOutput.h"
#include "cycle/MqttOutput.h"
#include "http/Monitoring.h"
#include "mqtt/MqttPublisher.h"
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
    SensorName = settings.Name;
    Outputs.clear();
    Mqtt = nullptr;
    if (settings.Mqtt) {
        auto output = std::make_unique<MqttOutput>(std::make_unique<MqttPublisher>(*settings.Mqtt, settings.Machine));
        Mqtt = &output->Publisher();
        Outputs.push_back(std::move(output));
    }
    if (settings.HttpListen || !settings.MetricsTextFile.empty()) {
        Monitoring::TextWriter writer;
        if (!settings.MetricsTextFile.empty())
            writer = [this, path = settings.MetricsTextFile](const std::string& text) { WriteMetricsFile(path, text); };
        Outputs.push_back(std::make_unique<MonitoringOutput>(std::make_unique<Monitoring>(
            settings.HttpListen, settings.HttpHosts, settings.SeriesCount, std::move(writer), settings.Name)));
    }
    Alarm.reset();
    if (settings.Alarm.High || settings.Alarm.Low)
        Alarm.emplace(settings.Alarm);
}
