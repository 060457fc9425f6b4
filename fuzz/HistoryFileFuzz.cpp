// libFuzzer target: arbitrary bytes as KORVELIN.csv, read as monitoring reads it at the start. A line
// that holds no reading may only be counted, and no line twice; what is kept is in time order, within
// the kept days, each reading one the sensor could have given.
#include "http/HistoryFile.h"
#include "os/HistoryLine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// The largest reading a report can give: 255 whole degrees and 255 sixteenths.
constexpr float Largest = 270.9f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const std::optional<HistoryLine> line = ParseHistoryLine(bytes))
        Require(std::fabs(line->Value) <= Largest);

    const int memory = memfd_create("KORVELIN.csv", MFD_CLOEXEC);
    Require(memory >= 0);
    Require(write(memory, data, size) == static_cast<ssize_t>(size));
    const int64_t since = 1700000000;
    const FileHistory history = ReadHistoryFile(OpenHistoryFile("/proc/self/fd/" + std::to_string(memory)), since);
    close(memory);

    Require(history.Points.size() <= history.Lines);
    // Every line is counted once at most: kept, skipped, or older than the kept days.
    Require(history.Lines + history.Skipped <= static_cast<uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    for (size_t i = 0; i < history.Points.size(); ++i) {
        const FilePoint& point = history.Points[i];
        Require(point.Time >= since);
        Require(i == 0 || history.Points[i - 1].Time <= point.Time);
        Require(std::fabs(point.Value) <= Largest);
    }
    return 0;
}
