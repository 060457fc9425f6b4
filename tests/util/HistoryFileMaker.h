#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

// A KORVELIN.csv as the program writes it: from `first` (seconds since the epoch) one line every
// `step` seconds, `lines` of them, stamped in the local zone, readings swinging between -9.75 and
// 30.25 once a day. Returns false when the file cannot be written.
inline bool MakeHistoryFile(const std::string& path, int64_t first, int64_t step, uint64_t lines) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    std::string piece;
    piece.reserve(1 << 20);
    char line[64];
    for (uint64_t i = 0; i < lines; ++i) {
        const int64_t instant = first + static_cast<int64_t>(i) * step;
        const auto time = static_cast<std::time_t>(instant);
        std::tm local{};
        localtime_r(&time, &local);
        // Sixteenths of a degree, a triangle over the day.
        const int64_t ofDay = instant % 86400;
        const int64_t sixteenths = -156 + (ofDay < 43200 ? ofDay : 86400 - ofDay) * 640 / 43200;
        const int64_t magnitude = sixteenths < 0 ? -sixteenths : sixteenths;
        const int length = std::snprintf(
            line, sizeof line, "%02d.%02d.%d, %02d:%02d:%02d, %s%d.%02d\r\n", local.tm_mday, local.tm_mon + 1,
            local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, sixteenths < 0 ? "-" : "",
            static_cast<int>(magnitude / 16), static_cast<int>(magnitude % 16 * 625 / 100));
        piece.append(line, static_cast<size_t>(length));
        if (piece.size() > (1 << 20) - 64) {
            std::fwrite(piece.data(), 1, piece.size(), file);
            piece.clear();
        }
    }
    std::fwrite(piece.data(), 1, piece.size(), file);
    return std::fclose(file) == 0;
}
