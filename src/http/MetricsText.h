#pragma once

#include "http/CycleSnapshot.h"

#include <string>
#include <string_view>

// The snapshot in Prometheus' text exposition format 0.0.4: HELP and TYPE before each family,
// korvelin_temperature_celsius only while a reading is shown and not stale (and beside it, for a
// calibrated reading, korvelin_raw_temperature_celsius), the device's strings as label values, and a
// named sensor's sensor="<name>" on every sample. The last reading's time stays while it is stale:
// time() minus it is its age whenever Prometheus asks, where an age gauge would be as old as the last
// change of a textfile collector's file.
std::string MetricsText(const CycleSnapshot& snapshot);

// A label value as the format wants it: backslash, double quote and line feed escaped; the rest as is.
std::string EscapedLabelValue(std::string_view value);

// "text/plain; version=0.0.4; charset=utf-8"
extern const char* const MetricsContentType;
