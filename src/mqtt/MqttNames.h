#pragma once

#include <QByteArray>
#include <string>

// Why libmosquitto would refuse the UTF-8 text as a topic to publish to, or as a user name; empty when
// it would take it. Asked of libmosquitto itself, so a setting it refuses is caught when the settings
// are read instead of making every publish, the will or the credentials fail unseen.
std::string TopicRefusal(const QByteArray& topic);
std::string UserNameRefusal(const QByteArray& name);
