// One reading's own cost, with no storage work under it (the files on tmpfs): the cycle's reading step
// from a simulated sensor's report to both files (Counter=1, so every reading writes KORVELIN.dat and
// appends to KORVELIN.csv), against a C program doing the same system calls: the report copied from
// memory, the line made with snprintf, a temporary file made, written, synced and renamed over the
// current-reading file, the history line appended and synced.
//   korvelin-bench-reading [google benchmark options]
// Prints the medians, their ratio and the goal, and what of a reading is the hand-off to the reader's
// thread; and the ratio against the same C program reading on a thread of its own, as the cycle does
// so that a sensor that hangs never freezes it.
#include "cycle/ReadingCycle.h"
#include "hid/FeatureReader.h"
#include "os/Timer.h"
#include "simulation/SimulatedHid.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>

namespace {

constexpr double Goal = 1.3;
const std::vector<uint8_t> SensorAnswer{0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0};

std::string WorkFolder;

// A cycle whose face shows nothing: only the cycle's own cost is measured.
class QuietCycle : public CycleFace {
public:
    explicit QuietCycle(std::unique_ptr<SimulatedHid> hid) : Cycle(std::move(hid), *this) {}
    ~QuietCycle() { Cycle.StopCycle(); }

    ReadingCycle Cycle;

protected:
    void ShowAttached() override {}
    void ShowRemoved() override {}
    void ShowSensorAbsent() override {}
    void ShowReading(const Reading&, AlarmNotice) override {}
    void ShowReadingGone(const QString&) override {}
    void ShowAlarm(AlarmNotice) override {}
    void ShowError(const QString&) override {}
};

// A cycle writing into `folder`, its simulated sensor attached.
std::unique_ptr<QuietCycle> AttachedCycle(const std::string& folder) {
    auto backend = std::make_unique<SimulatedHid>();
    SimulatedHid& hid = *backend;
    auto cycle = std::make_unique<QuietCycle>(std::move(backend));
    cycle->Cycle.WorkDir = folder;
    cycle->Cycle.Filters = {"*", "*", "*", "*"};
    cycle->Cycle.GetTempMs = 2000;
    cycle->Cycle.Counter = 1;
    SimulatedHid::Sensor sensor;
    sensor.Product = "Thermo";
    sensor.VendorId = 5824;
    sensor.ProductId = 1503;
    sensor.Report = SensorAnswer;
    hid.Plug("s1", std::move(sensor));
    QCoreApplication::processEvents();
    return cycle;
}

void BM_KorvelinReading(benchmark::State& state) {
    const std::string folder = WorkFolder + "/korvelin";
    std::filesystem::create_directory(folder);
    const std::unique_ptr<QuietCycle> attached = AttachedCycle(folder);
    QuietCycle& cycle = *attached;
    const auto reading = [&] {
        cycle.Cycle.TimerGetTempTimer(cycle.Cycle.TimerGetTemp);
        while (cycle.Cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The first reading only sets the time stamp the files are written with.
    reading();
    for (auto _ : state)
        reading();
    if (!std::filesystem::exists(folder + "/KORVELIN.csv"))
        state.SkipWithError("no history written");
}

// The part of a reading the C program has no counterpart for: the report read on the reader's
// thread, which a sensor that hangs keeps off the cycle's thread, and handed back.
void BM_ReaderHandOff(benchmark::State& state) {
    const std::unique_ptr<QuietCycle> attached = AttachedCycle("");
    ReadingCycle& cycle = attached->Cycle;
    for (auto _ : state) {
        cycle.Reader->Read(*cycle.Device, cycle.FeatureLength, 20,
                           [](std::vector<uint8_t> buffer) { benchmark::DoNotOptimize(buffer.data()); });
        while (cycle.Reader->Busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void ReadReport(uint8_t* report) {
    std::memcpy(report, SensorAnswer.data(), SensorAnswer.size());
    benchmark::DoNotOptimize(report);
}

// The read as a C program with a reading thread would hand it over: a mutex and a condition variable
// each way, the reading thread kept on the asker's processor as the cycle keeps its own.
class ThreadedRead {
public:
    ThreadedRead() { pthread_create(&thread_, nullptr, &ThreadedRead::Work, this); }
    ~ThreadedRead() {
        pthread_mutex_lock(&mutex_);
        ending_ = true;
        pthread_cond_signal(&asked_);
        pthread_mutex_unlock(&mutex_);
        pthread_join(thread_, nullptr);
    }
    void Read(uint8_t* report) {
        KeepBeside();
        pthread_mutex_lock(&mutex_);
        report_ = report;
        pthread_cond_signal(&asked_);
        while (report_ != nullptr)
            pthread_cond_wait(&answered_, &mutex_);
        pthread_mutex_unlock(&mutex_);
    }

private:
    void KeepBeside() {
        const int processor = sched_getcpu();
        if (processor == processor_)
            return;
        cpu_set_t only;
        CPU_ZERO(&only);
        CPU_SET(processor, &only);
        pthread_setaffinity_np(thread_, sizeof only, &only);
        processor_ = processor;
    }

    static void* Work(void* self) {
        auto& read = *static_cast<ThreadedRead*>(self);
        pthread_mutex_lock(&read.mutex_);
        for (;;) {
            while (read.report_ == nullptr && !read.ending_)
                pthread_cond_wait(&read.asked_, &read.mutex_);
            if (read.ending_)
                break;
            uint8_t* const report = read.report_;
            pthread_mutex_unlock(&read.mutex_);
            ReadReport(report);
            pthread_mutex_lock(&read.mutex_);
            read.report_ = nullptr;
            pthread_cond_signal(&read.answered_);
        }
        pthread_mutex_unlock(&read.mutex_);
        return nullptr;
    }

    pthread_t thread_{};
    pthread_mutex_t mutex_ = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t asked_ = PTHREAD_COND_INITIALIZER, answered_ = PTHREAD_COND_INITIALIZER;
    uint8_t* report_ = nullptr;
    bool ending_ = false;
    int processor_ = -1;
};

// The reading as a C program would take it, whole: each file named by its absolute path. Without a
// reading thread the report is read in place.
bool ReferenceReading(const std::string& present, const std::string& temporary, const std::string& history,
                      ThreadedRead* reader) {
    uint8_t report[20] = {};
    if (reader)
        reader->Read(report);
    else
        ReadReport(report);
    if (report[4] != 0x55 || report[5] != 0xAA)
        return false;
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char line[80];
    const int length = std::snprintf(line, sizeof line,
                                     "%02d.%02d.%d, %02d:%02d:%02d, %d.%02d\xB0"
                                     "C\r\n",
                                     local->tm_mday, local->tm_mon + 1, local->tm_year + 1900, local->tm_hour,
                                     local->tm_min, local->tm_sec, report[2], report[3] * 625 / 100);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = write(fd, line, static_cast<size_t>(length)) == length && fdatasync(fd) == 0;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), present.c_str()) != 0)
        return false;
    const int appended = open(history.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (appended < 0)
        return false;
    // The history line has no unit: the same line less "°C".
    const auto historyLength = static_cast<size_t>(length - 4);
    std::memcpy(line + historyLength, "\r\n", 2);
    const bool kept =
        write(appended, line, historyLength + 2) == static_cast<ssize_t>(historyLength + 2) && fdatasync(appended) == 0;
    return close(appended) == 0 && kept;
}

void CReference(benchmark::State& state, ThreadedRead* reader) {
    const std::string folder = WorkFolder + "/reference";
    std::filesystem::create_directory(folder);
    const std::string present = folder + "/KORVELIN.dat", temporary = folder + "/.KORVELIN.dat.tmp",
                      history = folder + "/KORVELIN.csv";
    for (auto _ : state) {
        if (!ReferenceReading(present, temporary, history, reader)) {
            state.SkipWithError("the reference could not write");
            break;
        }
    }
}

void BM_CReference(benchmark::State& state) { CReference(state, nullptr); }

void BM_CReferenceReadingThread(benchmark::State& state) {
    ThreadedRead reader;
    CReference(state, &reader);
}

BENCHMARK(BM_CReference)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CReferenceReadingThread)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_KorvelinReading)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReaderHandOff)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps each benchmark's median time for the ratio.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.aggregate_name == "median")
                Medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> Medians;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    char folder[] = "/dev/shm/korvelin-bench-reading-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::perror("/dev/shm");
        return 1;
    }
    WorkFolder = folder;
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(WorkFolder);
    const auto ours = reporter.Medians.find("BM_KorvelinReading"), theirs = reporter.Medians.find("BM_CReference");
    if (ours != reporter.Medians.end() && theirs != reporter.Medians.end())
        std::printf("a reading: %.2f us, the C program: %.2f us, ratio %.2f (goal <= %.1f)\n", ours->second,
                    theirs->second, ours->second / theirs->second, Goal);
    if (const auto handOff = reporter.Medians.find("BM_ReaderHandOff"); handOff != reporter.Medians.end())
        std::printf("the hand-off to the reader alone: %.2f us\n", handOff->second);
    const auto threaded = reporter.Medians.find("BM_CReferenceReadingThread");
    if (ours != reporter.Medians.end() && threaded != reporter.Medians.end())
        std::printf("the C program reading on a thread of its own: %.2f us, ratio %.2f\n", threaded->second,
                    ours->second / threaded->second);
    benchmark::Shutdown();
    return 0;
}
