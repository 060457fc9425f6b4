#pragma once

#include <QImage>
#include <QString>

// Sends a critical notification to the desktop's notification service on the session bus, without
// waiting for it. False when no such service is there to take it.
bool SendDesktopNotification(const QString& summary, const QString& body, const QImage& picture);
