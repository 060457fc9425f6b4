#pragma once

#include "os/Clock.h"

#include <optional>
#include <string_view>

// One line of KORVELIN.csv: the stamp it was written with and the reading it carries, as charted.
struct HistoryLine {
    LocalTime Stamp{};
    float Value = 0;
};

// "05.03.2009, 09:07:03, 23.50" with or without its CR; also a line of KORVELIN.dat pasted in, whose
// reading ends in the code page's degree sign and "C". Nothing for any other bytes: a line another
// program or a user changed is no reading. Fields no calendar has are left to the caller.
std::optional<HistoryLine> ParseHistoryLine(std::string_view line);
