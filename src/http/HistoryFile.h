#pragma once

#include "os/FileDescriptor.h"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

// A reading of KORVELIN.csv kept small: seconds since the epoch fit 32 unsigned bits until 2106.
struct FilePoint {
    uint32_t Time = 0;
    float Value = 0;
};

// What an earlier run left in KORVELIN.csv, read once at the start.
struct FileHistory {
    static constexpr int64_t KeptSeconds = 400 * 86400;  // lines older than this before the start are left
    static constexpr int64_t MinuteSeconds = 60;

    // In time order, at most two a minute: that minute's lowest and highest reading.
    std::vector<FilePoint> Points;
    uint64_t Lines = 0;    // the readings read, before the minutes thinned them
    uint64_t Skipped = 0;  // lines that hold no reading: damaged, cut short, too long
};

// The history file opened at the start, before this run writes to it: only what it holds then is
// read later. Nothing is opened unless it is a regular file.
struct OpenedHistoryFile {
    FileDescriptor File;
    uint64_t Size = 0;
};
OpenedHistoryFile OpenHistoryFile(const std::string& path);

// Reads the file in pieces, never whole, and keeps the lines stamped from `since` on, each placed at
// the instant its stamp's local time was under the zone's rules then. Gives up early, with what it
// has, when asked to stop.
FileHistory ReadHistoryFile(const OpenedHistoryFile& file, int64_t since, std::stop_token stop = {});
