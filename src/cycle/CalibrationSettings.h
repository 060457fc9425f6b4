#pragma once

#include "cycle/Calibration.h"
#include "settings/ProfileReader.h"

#include <optional>
#include <string>
#include <vector>

// [CALIBRATION] Offset=, or the two points Read1=, True1=, Read2=, True2= the line runs through;
// nothing when no key is set. Keys that make no line, or one that would correct a temperature between
// -55 and 125 °C by more than 50 °C, are told in the complaints, one each, and give no calibration.
std::optional<Calibration> ReadCalibration(const ProfileReader& ini, std::vector<std::string>& complaints);
