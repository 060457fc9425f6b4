#pragma once

#include "mqtt/MqttSettings.h"
#include "settings/ProfileReader.h"

#include <optional>
#include <string>
#include <vector>

// The [MQTT] section: nothing unless Host names a broker. Port defaults to 1883, or 8883 with a CA
// file; Topic to "korvelin/<machine>", or "korvelin/<machine>/<name>" for a named sensor; a port out
// of range, or an empty topic or prefix, falls back to its default. What libmosquitto would refuse is
// told in one complaint each (UTF-8 lines for stderr): a topic or prefix falls back to its default,
// and when the default topic is refused too, or the user name is, nothing is published rather than
// publishing nowhere or anonymously.
std::optional<MqttSettings> ReadMqttSettings(const ProfileReader& ini, const QString& machine,
                                             std::vector<std::string>& complaints, const QString& name = {});
