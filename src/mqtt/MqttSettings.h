#pragma once

#include <QString>

// The [MQTT] keys of KORVELIN.ini, defaults applied; no host means no publishing at all.
struct MqttSettings {
    QString Host;
    int Port = 1883;
    QString User;
    QString Password;
    QString CAFile;
    QString Topic;  // the readings' topics begin with it: <Topic>/state, <Topic>/availability
    bool Discovery = true;
    QString DiscoveryPrefix = QStringLiteral("homeassistant");
    QString Name;  // [SENSOR] Name, for Home Assistant's ids (the default Topic holds it); empty: none
};
