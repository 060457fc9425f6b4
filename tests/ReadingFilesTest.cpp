#include "util/FormFixture.h"
#include "util/ReadingFileCases.h"

#include "cycle/FileWrites.h"
#include "cycle/TimeStamp.h"
#include "os/Timer.h"
#include "os/WorkingDirectory.h"
#include "widgets/GradientLabel.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/resource.h>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const QByteArray Degree("\xB0", 1);

class ReadingFiles : public FormTest {
protected:
    // Starts with the given settings, attaches a thermometer reading 23.50 and takes its first
    // valid reading at 09:07:03 on 5 March 2009.
    SimulatedHid::Sensor& StartReading(const QByteArray& settings) {
        WriteSettings(settings);
        Start();
        SimulatedHid::Sensor& sensor = Plug("s1");
        Tick();
        return sensor;
    }
    void Tick() {
        FormTest::Tick();
        ++clock.Now.Second;
    }
    QStringList Leftovers() const { return QDir(workDir).entryList({"*korvelin-tmp*"}, QDir::Files | QDir::Hidden); }
};

TEST(TimeStamp, PadsEveryFieldButTheYear) {
    EXPECT_EQ(FormatTimeStamp({2009, 3, 5, 9, 7, 3}), "05.03.2009, 09:07:03");
    EXPECT_EQ(FormatTimeStamp({2026, 12, 31, 23, 59, 59}), "31.12.2026, 23:59:59");
    EXPECT_EQ(FormatTimeStamp({987, 1, 1, 0, 0, 0}), "01.01.987, 00:00:00");
}

TEST_F(ReadingFiles, TheSecondReadingWritesBothFilesWithTheFirstOnesTime) {
    StartReading("[TIMERS]\nCounter=1\n");
    EXPECT_FALSE(QFileInfo::exists(workDir + "/KORVELIN.dat"));  // the first reading only takes the time
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:03, 23.50" + Degree + "C\r\n");
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat").size(), 31);
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), "05.03.2009, 09:07:03, 23.50\r\n");
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv").size(), 29);

    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:04, 23.50" + Degree + "C\r\n");
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), "05.03.2009, 09:07:03, 23.50\r\n05.03.2009, 09:07:04, 23.50\r\n");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(ReadingFiles, TheWindowWritesTheBytesEveryFaceWritesForTheSameReadings) {
    for (const ReadingFileCase& c : ReadingFileCases()) {
        SCOPED_TRACE(c.Name);
        form.reset();
        QFile::remove(workDir + "/KORVELIN.dat");
        QFile::remove(workDir + "/KORVELIN.csv");
        clock.Now = {2009, 3, 5, 9, 7, 3};
        WriteSettings(c.Settings);
        Start();
        PlugCaseDevices(*hid);
        Deliver();
        for (const std::vector<uint8_t>& report : c.Reports) {
            hid->SetReport(CaseThermometer, report);
            Tick();
        }
        EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), c.Present);
        EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), c.History);
    }
}

TEST_F(ReadingFiles, NegativeReadingsKeepTheirSign) {
    SimulatedHid::Sensor& sensor = StartReading("[TIMERS]\nCounter=1\n");
    sensor.Report = {0, 1, 0, 8, 0x55, 0xAA};
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:03, -0.50" + Degree + "C\r\n");
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), "05.03.2009, 09:07:03, -0.50\r\n");
}

TEST_F(ReadingFiles, HistoryComesEveryCounterReadingsAndRestartsOnAttach) {
    struct Case {
        const char* Settings;
        std::vector<int> HistoryLinesAfterEachReading;  // readings 2, 3, ...
    };
    const Case cases[] = {
        {"[TIMERS]\nCounter=3\n", {0, 0, 1, 1, 1, 2}},
        {"[TIMERS]\nCounter=1\n", {1, 2, 3}},
        {"[TIMERS]\nCounter=0\n", {0, 0, 0}},
        {"[TIMERS]\nCounter=-4\n", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Settings);
        form.reset();
        QFile::remove(workDir + "/KORVELIN.csv");
        StartReading(c.Settings);
        for (int expected : c.HistoryLinesAfterEachReading) {
            Tick();
            EXPECT_EQ(ReadWorkFile("KORVELIN.csv").count('\n'), expected);
        }
        if (form->Cycle.Counter == 0) {
            EXPECT_FALSE(QFileInfo::exists(workDir + "/KORVELIN.csv"));
            EXPECT_EQ(form->Cycle.CounterTicks, 0u);
        }
    }

    // After a re-attach the count starts again, whatever it had reached.
    form.reset();
    QFile::remove(workDir + "/KORVELIN.csv");
    StartReading("[TIMERS]\nCounter=3\n");
    Tick();
    Tick();  // two counted: one more would write
    Unplug("s1");
    Plug("s1");
    for (int reading = 1; reading <= 3; ++reading)
        Tick();
    EXPECT_TRUE(ReadWorkFile("KORVELIN.csv").isEmpty());
    Tick();  // the fourth valid reading after the attach
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv").count('\n'), 1);
}

TEST_F(ReadingFiles, ReportsThatAreNoReadingWriteNothingAndKeepTheTime) {
    SimulatedHid::Sensor& sensor = StartReading("[TIMERS]\nCounter=1\n");
    for (const std::vector<uint8_t>& report :
         {std::vector<uint8_t>{0, 1, 255, 0, 0x55, 0xAA}, std::vector<uint8_t>{0, 0, 30, 0, 0x55, 0xAB}}) {
        sensor.Report = report;
        Tick();
    }
    EXPECT_FALSE(QFileInfo::exists(workDir + "/KORVELIN.dat"));
    EXPECT_EQ(form->Cycle.CounterTicks, 0u);
    sensor.Report = {0, 0, 24, 0, 0x55, 0xAA};
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:03, 24.0" + Degree + "C\r\n");
}

TEST_F(ReadingFiles, HistoryGrownByAnotherProgramIsExtendedAtItsEnd) {
    StartReading("[TIMERS]\nCounter=1\n");
    Tick();
    QFile other(workDir + "/KORVELIN.csv");
    ASSERT_TRUE(other.open(QIODevice::Append));
    other.write("written by another program\r\n");
    other.close();
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"),
              "05.03.2009, 09:07:03, 23.50\r\nwritten by another program\r\n05.03.2009, 09:07:04, 23.50\r\n");
}

// Another program or an editor saved the history without its last line's CR LF.
TEST_F(ReadingFiles, HistoryWithoutItsLastLineEndGetsTheNextLineOnALineOfItsOwn) {
    QFile other(workDir + "/KORVELIN.csv");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("03.01.2027, 06:00:00, 20.00");
    other.close();
    StartReading("[TIMERS]\nCounter=1\n");
    Tick();
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"),
              "03.01.2027, 06:00:00, 20.00\r\n05.03.2009, 09:07:03, 23.50\r\n05.03.2009, 09:07:04, 23.50\r\n");
}

TEST_F(ReadingFiles, AFileThatCannotBeWrittenIsSkippedAndTheNextReadingTriesAgain) {
    StartReading("[TIMERS]\nCounter=1\n");
    const std::string writable = form->Cycle.WorkDir;
    form->Cycle.WorkDir = writable + "/missing";  // no directory to write in
    Tick();
    EXPECT_EQ(form->Cycle.CounterTicks, 0u);  // the failed write still counted, and the history reset it
    EXPECT_EQ(form->Cycle.LastStamp, "05.03.2009, 09:07:04");

    form->Cycle.WorkDir = writable;
    ASSERT_TRUE(QDir(workDir).mkdir("KORVELIN.dat"));  // the name is taken by a directory
    Tick();
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), "05.03.2009, 09:07:04, 23.50\r\n");

    ASSERT_TRUE(QDir(workDir).rmdir("KORVELIN.dat"));
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:05, 23.50" + Degree + "C\r\n");
}

TEST_F(ReadingFiles, TemporaryFilesAKilledRunLeftAreRemovedOnceTheFolderIsReached) {
    StartReading("[TIMERS]\nCounter=1\n");
    const std::string writable = form->Cycle.WorkDir;
    form->Cycle.WorkDir = writable + "/missing";
    Tick();

    form->Cycle.WorkDir = writable;
    for (const char* name : {"/.KORVELIN.dat.korvelin-tmp-Ab3dE9", "/KORVELIN.dat.backup", "/KORVELIN.dat.241216"}) {
        QFile file(workDir + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    Tick();
    Tick();
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(workDir + "/KORVELIN.dat.backup"));
    EXPECT_TRUE(QFileInfo::exists(workDir + "/KORVELIN.dat.241216"));
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), "05.03.2009, 09:07:05, 23.50" + Degree + "C\r\n");
}

// The process's file-size limit makes writes fail as on a full disk, also for root.
class FullDisk {
public:
    explicit FullDisk(rlim_t room) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{room, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(ReadingFiles, AFullDiskLeavesTheOldFilesWholeAndNoTemporaryFile) {
    StartReading("[TIMERS]\nCounter=1\n");
    Tick();
    const QByteArray history = ReadWorkFile("KORVELIN.csv");
    const QByteArray third = "05.03.2009, 09:07:04, 23.50" + Degree + "C\r\n";
    {
        const FullDisk full(40);  // room for the current line, not for a second history line
        Tick();
    }
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), third);
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), history);  // no half line
    {
        const FullDisk full(0);
        Tick();
    }
    EXPECT_EQ(ReadWorkFile("KORVELIN.dat"), third);
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv"), history);
    EXPECT_TRUE(Leftovers().isEmpty());
    Tick();
    EXPECT_EQ(ReadWorkFile("KORVELIN.csv").count('\n'), 2);
}

// The process's working directory for one test, put back however the test ends.
class WorkingDirectoryChange {
public:
    explicit WorkingDirectoryChange(const std::string& to) : saved_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
        Changed = chdir(to.c_str()) == 0;
    }
    ~WorkingDirectoryChange() {
        EXPECT_EQ(fchdir(saved_), 0);
        close(saved_);
    }
    bool Changed = false;

private:
    int saved_;
};

// A directory tree removed however the test ends; QTemporaryDir cannot remove names that are not UTF-8.
struct RemovedTree {
    ~RemovedTree() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    std::string Path;
};

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

TEST_F(ReadingFiles, AWorkingDirectoryNamedInAnyCodePageIsKeptAsItsBytes) {
    const std::string named = QFile::encodeName(workDir).toStdString() + "/caf\xE9";  // Windows-1251, not UTF-8
    ASSERT_NE(QFile::encodeName(QFile::decodeName(QByteArray::fromStdString(named))).toStdString(), named)
        << "the name would survive a trip through text: no test of bytes";
    ASSERT_EQ(mkdir(named.c_str(), 0755), 0);
    const RemovedTree removed{named};
    std::ofstream(named + "/KORVELIN.ini", std::ios::binary) << "[TIMERS]\r\nCounter=1\r\n";
    const WorkingDirectoryChange into(named);
    ASSERT_TRUE(into.Changed);

    Start(&CurrentDirectory);
    EXPECT_EQ(form->Cycle.WorkDir, named);
    EXPECT_EQ(form->Cycle.Counter, 1u);  // its settings file was read
    Plug("s1");
    Tick();
    Tick();
    EXPECT_EQ(ReadBytes(named + "/KORVELIN.dat"),
              "05.03.2009, 09:07:03, 23.50\xB0"
              "C\r\n");
    EXPECT_EQ(ReadBytes(named + "/KORVELIN.csv"), "05.03.2009, 09:07:03, 23.50\r\n");
}

TEST_F(ReadingFiles, ADeletedWorkingDirectoryGivesAllDefaultsAndNoFileAnywhere) {
    for (const char* name : {"/KORVELIN.ini", "/KORVELIN.dat", "/KORVELIN.csv"}) {
        if (access(name, F_OK) == 0)
            GTEST_SKIP() << name << " is there already: files of ours could not be told from it";
    }
    WriteSettings("[TIMERS]\nCounter=1\nGetTemp=5\n");  // the directory above: not to be read either
    const std::string gone = QFile::encodeName(workDir).toStdString() + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    const WorkingDirectoryChange into(gone);
    ASSERT_TRUE(into.Changed);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    ASSERT_EQ(CurrentDirectory(), "") << "the system still tells a working directory";

    Start(&CurrentDirectory);
    EXPECT_EQ(form->Cycle.WorkDir, "");
    EXPECT_EQ(form->Cycle.Counter, 30u);
    EXPECT_EQ(form->Cycle.GetTempMs, 2000);
    Plug("s1");
    for (int reading = 0; reading < 32; ++reading)
        Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
    for (const std::string& directory : {std::string(), QFile::encodeName(workDir).toStdString()}) {
        EXPECT_NE(access((directory + "/KORVELIN.dat").c_str(), F_OK), 0) << directory;
        EXPECT_NE(access((directory + "/KORVELIN.csv").c_str(), F_OK), 0) << directory;
    }
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST(FileWrites, ReplacingKeepsTheFilesPermissions) {
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.path() + "/KORVELIN.dat").toStdString();
    ASSERT_TRUE(ReplaceFile(path, "one\r\n"));
    chmod(path.c_str(), 0640);
    ASSERT_TRUE(ReplaceFile(path, "two\r\n"));
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(ReadingFiles, AReaderNeverSeesThePresentFileEmptyOrHalfWritten) {
    StartReading("[TIMERS]\nCounter=0\n");
    Tick();
    const std::string path = QFile::encodeName(workDir + "/KORVELIN.dat").toStdString();
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0, bad = 0;
    std::thread reader([&] {
        while (!done) {
            std::ifstream file(path, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            const std::string line = text.str();
            if (line.size() != 31 || line.compare(29, 2, "\r\n") != 0)
                ++bad;
            ++reads;
        }
    });
    for (int reading = 0; reading < 2000; ++reading) {
        clock.Now.Second = reading % 60;
        Tick();
    }
    done = true;
    reader.join();
    EXPECT_GT(reads, 0);
    EXPECT_EQ(bad, 0);
}

}  // namespace
