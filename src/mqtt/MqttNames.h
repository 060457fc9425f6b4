#pragma once

#include <QByteArray>
#include <string>

// Why libmosquitto would refuse the UTF-8 text as a topic to publish to, or as a user name; empty when
// it would take it. Checked when the settings are read, so a setting it refuses is told then instead
// of making every publish, the will or the credentials fail unseen. The check is our own, so that
// reading the settings loads no libmosquitto where MQTT is off; a test holds it to libmosquitto's.
std::string TopicRefusal(const QByteArray& topic);
std::string UserNameRefusal(const QByteArray& name);
