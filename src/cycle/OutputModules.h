#pragma once

#include "cycle/CycleObserver.h"
#include "http/HttpSettings.h"
#include "mqtt/MqttSettings.h"
#include "os/Log.h"

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class MqttOutput;

// MQTT's and monitoring's outputs live in modules of the program's own (korvelin-mqtt-output.so,
// korvelin-http-output.so), opened only when their keys are set, so that a program with both off
// loads neither libmosquitto nor libmicrohttpd and what they bring. Each module has one entry point
// that makes its output from the settings; what it is given is declared here, for both sides.

struct MqttOutputRequest {
    const MqttSettings& Settings;
    const QString& Machine;
    Log::Style Lines;
};

struct MonitoringOutputRequest {
    const std::optional<ListenAddress>& Listen;
    const std::vector<std::string>& Hosts;
    int SeriesCount;
    std::function<void(const std::string& metrics)> WriteText;  // none without [METRICS] TextFile
    std::string HistoryFile;                                    // KORVELIN.csv; empty: none
    QString Name;                                               // [SENSOR] Name; empty: none
    Log::Style Lines;
};

extern "C" {
MqttOutput* KorvelinMakeMqttOutput(const MqttOutputRequest& request);
CycleObserver* KorvelinMakeMonitoringOutput(const MonitoringOutputRequest& request);
}

// The entry point of one of the program's modules, opened from the program's module folder; nullptr,
// after one failure line naming the module and the loader's reason, when it cannot be opened and the
// output (MQTT's, monitoring's) is left off.
void* OutputModuleEntry(const char* module, const char* entry, const char* output);
