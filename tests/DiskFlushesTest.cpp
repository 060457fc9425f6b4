#include "cycle/CycleSettings.h"
#include "cycle/FileWrites.h"
#include "cycle/ReadingCycle.h"
#include "mock/FixedClock.h"
#include "simulation/SimulatedHid.h"
#include "util/ChildProcess.h"
#include "util/LoopDisk.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

namespace {

// What the child of the tests below tells in its exit status besides the cases that failed, one bit
// each.
constexpr int NoLoopDisk = 200;

const std::string PresentLine =
    "05.03.2009, 09:07:03, 23.50\xB0"
    "C\r\n";

// A write in a fresh folder, and whether it should ask the device for a flush.
struct FlushCase {
    const char* What;
    std::function<bool(const std::string& folder)> Write;  // false: the write itself failed
    bool Flushes;
};

// Runs the cases in a child on a fresh ext4 of its own, each after a sync, and fails those that
// asked the device for a flush they should not have, or for none where one was due.
template <std::size_t N>
void ExpectFlushes(const FlushCase (&cases)[N]) {
    static_assert(N < 8);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string image = QFile::encodeName(dir.path()).toStdString() + "/disk.img";
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const ChildOutcome outcome = RunInChild(
        [&] {
            const LoopDisk disk(image, folder + "/mnt");
            if (!disk.Mounted())
                return NoLoopDisk;
            // A sync() anywhere on the machine (another test's, a package manager's) commits this
            // file system's journal too: a write that should ask for no flush is tried three times
            // and fails only if it asked for one each time.
            const auto asExpected = [&](std::size_t k, int attempt) {
                const std::string work = folder + "/mnt/case" + std::to_string(k) + '-' + std::to_string(attempt);
                mkdir(work.c_str(), 0755);
                disk.Sync();
                const auto before = disk.Flushes();
                const bool written = cases[k].Write(work);
                const auto after = disk.Flushes();
                return written && before && after && (*after > *before) == cases[k].Flushes;
            };
            int failed = 0;
            for (std::size_t k = 0; k < N; ++k) {
                bool passed = asExpected(k, 0);
                for (int attempt = 1; !passed && !cases[k].Flushes && attempt < 3; ++attempt)
                    passed = asExpected(k, attempt);
                if (!passed)
                    failed |= 1 << k;
            }
            return failed;
        },
        std::chrono::seconds(60));
    ASSERT_FALSE(outcome.Hung);
    if (outcome.ExitStatus == NoLoopDisk)
        GTEST_SKIP() << "no ext4 on a loop device of the test's own (root, mkfs.ext4 and mount are needed)";
    ASSERT_EQ(outcome.Signal, 0);
    for (std::size_t k = 0; k < N; ++k)
        EXPECT_FALSE(outcome.ExitStatus & (1 << k)) << cases[k].What << (cases[k].Flushes ? ": no flush" : ": flushed");
}

// The current reading and each history line are on the disk when their write returns; a file
// replaced without its flush asks the device for none, and leaves the journal's commit to its timer.
TEST(DiskFlushes, OnlyTheWritesThatPromiseToSurviveAPowerCutFlushTheDisk) {
    const FlushCase cases[] = {
        {"a file replaced",
         [](const std::string& work) { return bool(ReplaceFile(work + "/KORVELIN.dat", PresentLine)); }, true},
        {"a file replaced without its flush",
         [](const std::string& work) {
             return ReplaceFile(work + "/KORVELIN.dat", PresentLine, Flush::None) &&
                    ReplaceFile(work + "/KORVELIN.dat", PresentLine, Flush::None);
         },
         false},
        {"a readable file replaced without its flush",
         [](const std::string& work) { return bool(ReplaceFile(work + "/k.prom", "x 1\n", 0644, Flush::None)); },
         false},
        {"a history line", [](const std::string& work) { return bool(AppendToFile(work + "/KORVELIN.csv", "a\r\n")); },
         true},
    };
    ExpectFlushes(cases);
}

// A cycle whose face shows nothing.
class UnseenCycle : public CycleFace {
public:
    UnseenCycle() : Cycle(std::make_unique<SimulatedHid>(), *this) {}
    ~UnseenCycle() { Cycle.StopCycle(); }

    ReadingCycle Cycle;

protected:
    void ShowAttached() override {}
    void ShowRemoved() override {}
    void ShowSensorAbsent() override {}
    void ShowAlarm(AlarmNotice) override {}
    void ShowReading(const Reading&, AlarmNotice) override {}
    void ShowReadingGone(const QString&) override {}
    void ShowError(const QString&) override {}
};

// Three readings of the cycle with these settings, in the folder: true when each of the files it
// should write holds something.
bool ThreeReadings(const std::string& work, const std::string& ini, std::initializer_list<const char*> files) {
    FixedClock clock;
    Clock::Install(&clock);
    bool written = true;
    {
        UnseenCycle face;
        ReadingCycle& cycle = face.Cycle;
        cycle.WorkDir = work;
        cycle.ApplyCycleSettings(ReadCycleSettings(ProfileReader::FromBytes(ini), work, QStringLiteral("m")));
        for (int k = 0; k < 3; ++k) {
            cycle.ShowReport({0x00, 0x00, 0x17, 0x08, 0x55, 0xaa, 0x00, 0x00, 0x00});
            ++clock.Now.Second;
        }
        for (const char* file : files) {
            struct stat info {};
            written = written && stat((work + '/' + file).c_str(), &info) == 0 && info.st_size > 0;
        }
    }
    Clock::Install(nullptr);
    return written;
}

// The cycle keeps the current reading's flush unless [FILES] Flush=0, keeps the history's always,
// and never flushes the metrics file, which is only a live view.
TEST(DiskFlushes, TheCycleFlushesTheReadingFilesAsItsSettingsSayAndNeverTheMetrics) {
    const FlushCase cases[] = {
        {"the current reading",
         [](const std::string& work) { return ThreeReadings(work, "[TIMERS]\nCounter=0", {"KORVELIN.dat"}); }, true},
        {"the current reading with Flush=0",
         [](const std::string& work) {
             return ThreeReadings(work, "[TIMERS]\nCounter=0\n[FILES]\nFlush=0", {"KORVELIN.dat"});
         },
         false},
        {"the current reading with Flush=0 and the metrics file",
         [](const std::string& work) {
             return ThreeReadings(work, "[TIMERS]\nCounter=0\n[FILES]\nFlush=0\n[METRICS]\nTextFile=k.prom",
                                  {"KORVELIN.dat", "k.prom"});
         },
         false},
        {"the history with Flush=0",
         [](const std::string& work) {
             return ThreeReadings(work, "[TIMERS]\nCounter=1\n[FILES]\nFlush=0", {"KORVELIN.dat", "KORVELIN.csv"});
         },
         true},
    };
    ExpectFlushes(cases);
}

}  // namespace
