// The history file read at the start and answered as spans: a 400-day KORVELIN.csv at one line every
// two seconds (GetTemp=2, Counter=1, about 17 million lines), read by the program's streaming reader
// against the obvious reader (getline, sscanf and mktime into every point held), each in a child of
// its own so its peak memory is its own; then a span of a year answered against one of a day.
//
// korvelin-bench-csvhistory [DAYS [STEP_SECONDS]]: the file is made in a temporary folder and removed.
#include "http/HistoryFile.h"
#include "http/HistorySpan.h"
#include "util/HistoryFileMaker.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// What a reader written without a thought for size does: every line's point kept.
size_t ObviousRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<HistoryPoint> points;
    std::string line;
    while (std::getline(in, line)) {
        std::tm local{};
        int whole = 0, hundredths = 0;
        char sign[2] = {};
        if (std::sscanf(line.c_str(), "%2d.%2d.%d, %2d:%2d:%2d, %1[-]", &local.tm_mday, &local.tm_mon, &local.tm_year,
                        &local.tm_hour, &local.tm_min, &local.tm_sec, sign) < 6)
            continue;
        const char* value = line.c_str() + line.rfind(' ') + 1 + (sign[0] ? 1 : 0);
        if (std::sscanf(value, "%d.%2d", &whole, &hundredths) != 2)
            continue;
        local.tm_mon -= 1;
        local.tm_year -= 1900;
        local.tm_isdst = -1;
        points.push_back({static_cast<int64_t>(std::mktime(&local)), static_cast<float>(whole + hundredths / 100.0)});
    }
    return points.size();
}

size_t StreamingRead(const std::string& path) { return ReadHistoryFile(OpenHistoryFile(path), 0).Points.size(); }

struct Measured {
    double Seconds = 0;
    long PeakKiB = 0;
    size_t Kept = 0;
};

// The read in a child: its time, its peak resident memory and what it kept.
Measured InChild(const std::function<size_t()>& work) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    const pid_t child = fork();
    if (child == 0) {
        const auto start = Clock::now();
        const size_t kept = work();
        const Measured measured{Seconds(start), 0, kept};
        (void)!write(pipeEnds[1], &measured, sizeof measured);
        _exit(0);
    }
    close(pipeEnds[1]);
    Measured measured;
    (void)!read(pipeEnds[0], &measured, sizeof measured);
    close(pipeEnds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    measured.PeakKiB = usage.ru_maxrss;
    return measured;
}

Measured Median(const std::function<size_t()>& work, int runs) {
    std::vector<Measured> all;
    for (int i = 0; i < runs; ++i)
        all.push_back(InChild(work));
    std::sort(all.begin(), all.end(), [](const Measured& a, const Measured& b) { return a.Seconds < b.Seconds; });
    return all[all.size() / 2];
}

// The median time of one answer, and its size.
std::pair<double, size_t> Answer(const CycleSnapshot& snapshot, const FileHistory& file, HistorySpan span) {
    std::vector<double> times;
    size_t bytes = 0;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        bytes = static_cast<size_t>(HistorySpanJson(snapshot, &file, span).size());
        times.push_back(Seconds(start));
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], bytes};
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t days = argc > 1 ? std::atoll(argv[1]) : 400;
    const int64_t step = argc > 2 ? std::atoll(argv[2]) : 2;
    char folder[] = "/tmp/korvelin-bench-csvhistory-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/KORVELIN.csv";
    const int64_t first = std::time(nullptr) - days * 86400;
    const auto lines = static_cast<uint64_t>(days * 86400 / step);
    if (!MakeHistoryFile(path, first, step, lines))
        return 1;
    std::printf("KORVELIN.csv: %lld days, a line every %lld s: %llu lines\n", static_cast<long long>(days),
                static_cast<long long>(step), static_cast<unsigned long long>(lines));

    const Measured idle = Median([] { return size_t{0}; }, 3);
    const Measured streaming = Median([&] { return StreamingRead(path); }, 3);
    const Measured obvious = Median([&] { return ObviousRead(path); }, 3);
    std::printf("%-34s %10s %12s %12s\n", "start-up read", "seconds", "peak MiB", "points kept");
    std::printf("%-34s %10.2f %12.1f %12s\n", "(a child that reads nothing)", idle.Seconds, idle.PeakKiB / 1024.0, "-");
    std::printf("%-34s %10.2f %12.1f %12zu\n", "streaming, two points a minute", streaming.Seconds,
                streaming.PeakKiB / 1024.0, streaming.Kept);
    std::printf("%-34s %10.2f %12.1f %12zu\n", "getline+sscanf+mktime, all kept", obvious.Seconds,
                obvious.PeakKiB / 1024.0, obvious.Kept);
    std::printf(
        "ratio: %.1fx the time, %.1fx the memory above an idle child\n", obvious.Seconds / streaming.Seconds,
        static_cast<double>(obvious.PeakKiB - idle.PeakKiB) / static_cast<double>(streaming.PeakKiB - idle.PeakKiB));

    const FileHistory file = ReadHistoryFile(OpenHistoryFile(path), 0);
    const CycleSnapshot snapshot;
    const int64_t last = file.Points.empty() ? 0 : file.Points.back().Time;
    const auto [yearSeconds, yearBytes] = Answer(snapshot, file, {last - 365 * 86400, last});
    const auto [daySeconds, dayBytes] = Answer(snapshot, file, {last - 86400, last});
    std::printf("%-34s %10s %12s\n", "answer of /api/history?from=&to=", "ms", "bytes");
    std::printf("%-34s %10.3f %12zu\n", "a day", daySeconds * 1000, dayBytes);
    std::printf("%-34s %10.3f %12zu\n", "a year", yearSeconds * 1000, yearBytes);
    std::printf("ratio: a year costs %.1fx a day's time, %.2fx its bytes\n", yearSeconds / daySeconds,
                static_cast<double>(yearBytes) / static_cast<double>(dayBytes));
    std::remove(path.c_str());
    rmdir(folder);
}
