#pragma once

#include "cycle/Calibration.h"
#include "cycle/ReadingCycle.h"
#include "cycle/TemperatureAlarm.h"
#include "http/HttpSettings.h"
#include "mqtt/MqttSettings.h"
#include "settings/ProfileReader.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The cycle's keys of KORVELIN.ini as the cycle takes them: defaults applied, numbers in their
// limits, and what cannot be used told in the complaints instead.
struct CycleSettings {
    ReadingCycle::DeviceFilters Filters;
    int32_t GetTempMs = 0;
    uint32_t Counter = 0;
    bool FlushPresentFile = true;  // false only with [FILES] Flush=0
    AlarmLimits Alarm;
    // None: readings as the sensor sends them.
    std::optional<::Calibration> Calibration;
    QStringList AlarmCommand;          // the program's absolute path and its words; empty: none
    bool AlarmPublished = false;       // [ALARM] Publish=1: its state on MQTT and in the metrics too
    std::optional<MqttSettings> Mqtt;  // none: nothing is published
    QString Machine;                   // the MQTT names are made of it
    QString Name;                      // [SENSOR] Name: the outputs tell it; empty: none
    std::optional<ListenAddress> HttpListen;
    std::vector<std::string> HttpHosts;
    std::string MetricsTextFile;  // absolute; empty: none
    int SeriesCount = 5;          // the points the page's chart holds, as the window's
    // UTF-8 lines for stderr, in the order they are told.
    std::vector<std::string> Complaints;
};

// The work folder is where KORVELIN.ini lies (empty: nowhere); the metrics file may not lead to the
// program's own files there, and a password the file holds is checked against who may read it.
CycleSettings ReadCycleSettings(const ProfileReader& ini, const std::string& workDir, const QString& machine);
