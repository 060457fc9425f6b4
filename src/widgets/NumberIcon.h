#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A tray icon showing a short number ("23", "-5", "105", "-105"): light digits on a dark rounded
// plate, so it reads on light and dark panels alike; the plate turns red for an alarm. Each size is
// drawn on its own, so no tray scales a picture into blur.
QPixmap NumberPixmap(const QString& number, int size, bool alarm);
QIcon NumberIcon(const QString& number, bool alarm);

// The sizes drawn: those of X11 trays and the ones D-Bus trays ask for.
inline constexpr int NumberIconSizes[] = {16, 22, 24, 32, 48, 64};
