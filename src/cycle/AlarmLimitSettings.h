#pragma once

#include "settings/ProfileReader.h"

#include <optional>
#include <string>
#include <vector>

// [ALARM] High or Low: a whole number as ReadInteger takes it, or one with a fraction as the
// calibration's numbers are written ("30.5", "30,5"). Nothing when the key is not set, or when it
// holds no number, which is told in one complaint.
std::optional<double> ReadAlarmLimit(const ProfileReader& ini, const char* key, std::vector<std::string>& complaints);
