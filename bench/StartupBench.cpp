// korvelind with no output of its own set (on a simulated thermometer, its lock in a place of the
// run's own) against a bare QCoreApplication with one timer built the same way, started in turn in one
// run: the time from the start to the first tick (the service's first reading line, the reference's
// "tick"), less the two seconds both timers wait, and the resident peak (VmHWM) at that moment.
//   korvelin-bench-startup [RUNS [KORVELIND]]      KORVELIND: another build's, to compare
// Prints the medians, their ratios and the goals (at most 1.2 times the reference's memory and 1.5
// times its start-up).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double GoalMemory = 1.2;
constexpr double GoalStartup = 1.5;
constexpr double TimerMs = 2000;

struct Start {
    double Ms = 0;  // to the first tick, less the timer's interval
    long HwmKb = 0;
};

long HighWaterKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    throw std::runtime_error("no VmHWM for " + std::to_string(pid));
}

// Runs the program in the folder until a line of its stderr begins with tick, then ends it.
Start Measure(const std::vector<std::string>& command, const std::filesystem::path& folder, const std::string& tick) {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const Clock::time_point started = Clock::now();
    const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (failed != 0) {
        ::close(pipe[0]);
        throw std::runtime_error("cannot start " + command[0]);
    }
    std::string said, line;
    Start start;
    bool ticked = false;
    while (!ticked) {
        pollfd wait{pipe[0], POLLIN, 0};
        char bytes[4096];
        const ssize_t got = ::poll(&wait, 1, 10000) == 1 ? ::read(pipe[0], bytes, sizeof bytes) : 0;
        if (got <= 0)
            break;
        said.append(bytes, static_cast<size_t>(got));
        for (size_t end; !ticked && (end = said.find('\n')) != std::string::npos; said.erase(0, end + 1)) {
            if (said.compare(0, tick.size(), tick) == 0) {
                start.Ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count() - TimerMs;
                start.HwmKb = HighWaterKb(pid);
                ticked = true;
            }
        }
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    ::close(pipe[0]);
    if (!ticked)
        throw std::runtime_error(command[0] + " never said " + tick);
    return start;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Runs {
    std::vector<double> Ms, Mb;
    void Add(const Start& start) {
        Ms.push_back(start.Ms);
        Mb.push_back(start.HwmKb / 1024.0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string service = argc > 2 ? argv[2] : KORVELIND;
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / ("korvelin-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(work / "service");
    fs::create_directories(work / "runtime");
    fs::permissions(work / "runtime", fs::perms::owner_all);
    std::ofstream(work / "service/KORVELIN.ini") << "[HID]\r\nProductID=1503\r\n";
    std::ofstream(work / "sensor.scenario")
        << "0 plug sensor vendor=\"Korvelin\" product=\"Sensor\" vid=5824 pid=1503\n"
           "0 report sensor 00 00 17 08 55 aa 00 00 00\n";
    // The lock in a place of this run's own, never one of a Korvelin the user runs.
    ::setenv("RUNTIME_DIRECTORY", (work / "runtime").c_str(), 1);

    Runs reference, korvelind;
    int status = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            reference.Add(Measure({TIMER_REFERENCE}, work, "tick"));
            korvelind.Add(Measure({service, "--simulate", (work / "sensor.scenario").string()}, work / "service",
                                  "korvelind: reading "));
        }
        const double ms = Median(korvelind.Ms), referenceMs = Median(reference.Ms);
        const double mb = Median(korvelind.Mb), referenceMb = Median(reference.Mb);
        std::printf("%d starts each, medians\n", runs);
        std::printf("%-32s %10s %10s\n", "", "start ms", "VmHWM MB");
        std::printf("%-32s %10.1f %10.2f\n", "QCoreApplication with a timer", referenceMs, referenceMb);
        std::printf("%-32s %10.1f %10.2f\n", "korvelind, no output set", ms, mb);
        std::printf("ratio: start-up %.2f (goal <= %.1f), memory %.2f (goal <= %.1f)\n", ms / referenceMs, GoalStartup,
                    mb / referenceMb, GoalMemory);
        std::printf("goals %s\n", ms / referenceMs <= GoalStartup && mb / referenceMb <= GoalMemory ? "met" : "missed");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "korvelin-bench-startup: %s\n", error.what());
        status = 1;
    }
    fs::remove_all(work);
    return status;
}
