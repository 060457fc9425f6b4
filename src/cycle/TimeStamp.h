#pragma once

#include "os/Clock.h"

#include <QString>

// "05.03.2009, 09:07:03": day, month, year, then the time of day, two-digit fields zero-padded.
QString FormatTimeStamp(const LocalTime& time);
