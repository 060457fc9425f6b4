#pragma once

#include "os/LocalInstants.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A reading of KORVELIN.csv, at the instant its stamp's local time was.
struct PastReading {
    int64_t Instant = 0;
    float Value = 0;
};

// The readings of the last `count` lines of the history file that hold one, in the order they were
// written. Only the file's end is read, backwards in pieces; damaged lines are passed over and not
// counted. The stamps go through `instants` oldest first, so it goes on placing later local times
// after them. Nothing unless the file is a regular one.
std::vector<PastReading> ReadRecentHistory(const std::string& path, std::size_t count, LocalInstants& instants);
