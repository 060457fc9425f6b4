#pragma once

#include "mqtt/MqttSettings.h"
#include "settings/ProfileReader.h"

#include <optional>

// The [MQTT] section: nothing unless Host names a broker. Port defaults to 1883, or 8883 with a CA
// file; Topic to "korvelin/<machine>"; a port out of range, or a topic or prefix that is empty or
// holds MQTT's wildcards, falls back to its default.
std::optional<MqttSettings> ReadMqttSettings(const ProfileReader& ini, const QString& machine);
