/*
 * Takes the sensor's name from the settings and either returns it or adds one complaint and
 * returns nothing; the check itself works on the text alone.
 */
#include "settings/SensorNameReader.h"

#include "os/VisibleText.h"

std::string SensorNameRefusal(const QString& name) {
    if (name.size() > LongestSensorName)
        return "is longer than " + std::to_string(LongestSensorName) + " characters";
    // Spelled-out ranges keep this to ASCII, where QChar's own letter test would also pass
    // Cyrillic. An empty name gives the loop nothing to refuse and is accepted.
    for (const QChar c : name)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' ||
              c == u'_'))
            return "holds a character other than ASCII letters, digits, - and _";
    return {};
}

std::optional<QString> ReadSensorName(const ProfileReader& ini, std::vector<std::string>& complaints) {
    const QString name = ini.Text("SENSOR", "Name", "");
    if (const std::string why = SensorNameRefusal(name); !why.empty()) {
        complaints.push_back("[SENSOR] Name " + QuotedText(name.toStdString()) + " " + why +
                             ": nothing is published over MQTT and no metrics file is written, rather than "
                             "under another sensor's names");
        return std::nullopt;
    }
    return name;
}
