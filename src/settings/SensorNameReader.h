#pragma once

#include "settings/ProfileReader.h"

#include <QString>
#include <optional>
#include <string>
#include <vector>

// The longest [SENSOR] Name: room for "intake-rack-12" and the like, short enough for an entity id.
constexpr qsizetype LongestSensorName = 32;

// Why the text cannot name a sensor; empty when it can: ASCII letters, digits, "-" and "_", at most
// LongestSensorName of them. The name goes into MQTT topics and Home Assistant's ids, so a "/", "+",
// "#" or blank never gets there.
std::string SensorNameRefusal(const QString& name);

// [SENSOR] Name: absent or empty, the empty text: no name. A name it refuses is told in one complaint
// (a UTF-8 line for stderr) and gives nothing: the outputs the name tells apart must then stay off, as
// under no name they would take another sensor's topic, entities or metrics file.
std::optional<QString> ReadSensorName(const ProfileReader& ini, std::vector<std::string>& complaints);
