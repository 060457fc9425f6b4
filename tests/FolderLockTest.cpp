#include "os/FolderLock.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;

enum class As { Tester, Nobody };
constexpr int CouldNotBecome = 3;

// What another program gets when it takes the folder's lock: its outcome as its exit status.
ChildOutcome TakeInAnotherProcess(const std::string& directory, As as, const std::optional<OtherUser>& nobody) {
    return RunInChild(
        [&] {
            if (as == As::Nobody && !Become(*nobody))
                return CouldNotBecome;
            FolderLock lock;
            return static_cast<int>(lock.Take(directory));
        },
        5s);
}

// A tree every user may reach: a folder the test works in, another, a link to the first and a
// folder others may enter but not read.
class FolderLockTree : public ::testing::Test {
protected:
    FolderLockTree() {
        chmod(QFile::encodeName(root.path()).constData(), 0755);
        for (const char* name : {"work", "elsewhere", "entered-only"})
            mkdir(Path(name).c_str(), 0755);
        chmod(Path("entered-only").c_str(), 0711);
        symlink(Path("work").c_str(), Path("link").c_str());
    }
    std::string Path(const char* name) const { return QFile::encodeName(root.filePath(name)).toStdString(); }

    QTemporaryDir root;
};

TEST_F(FolderLockTree, AnotherProgramInTheSameFolderIsKeptOutWhoeverRunsIt) {
    struct Case {
        const char* Name;
        const char* Folder;
        As Runner;
        FolderLock::Outcome Expected;
    };
    const Case cases[] = {
        {"the same folder", "work", As::Tester, FolderLock::Outcome::AlreadyRunning},
        {"the same folder through a symbolic link", "link", As::Tester, FolderLock::Outcome::AlreadyRunning},
        {"the same folder, as another user", "work", As::Nobody, FolderLock::Outcome::AlreadyRunning},
        {"another folder", "elsewhere", As::Tester, FolderLock::Outcome::Taken},
        {"a folder it may enter but not read", "entered-only", As::Nobody, FolderLock::Outcome::Failed},
        {"no folder", "missing", As::Tester, FolderLock::Outcome::Failed},
    };
    const std::optional<OtherUser> nobody = Nobody();
    FolderLock running;
    ASSERT_EQ(running.Take(Path("work")), FolderLock::Outcome::Taken);
    for (const Case& c : cases) {
        if (c.Runner == As::Nobody && !nobody) {
            std::cout << "skipped \"" << c.Name << "\": needs root and the user nobody, to play a second user\n";
            continue;
        }
        SCOPED_TRACE(c.Name);
        const ChildOutcome outcome = TakeInAnotherProcess(Path(c.Folder), c.Runner, nobody);
        ASSERT_FALSE(outcome.Hung) << "taking the lock waited";
        EXPECT_EQ(outcome.ExitStatus, static_cast<int>(c.Expected));
    }
    EXPECT_TRUE(running.Held());
    EXPECT_TRUE(QDir(root.filePath("work"))
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty())
        << "the lock added a file to the folder";
}

TEST_F(FolderLockTree, TheFolderIsFreeOnceItsHolderReleasesItOrEnds) {
    FolderLock lock;
    ASSERT_EQ(lock.Take(Path("work")), FolderLock::Outcome::Taken);
    lock.Release();
    EXPECT_FALSE(lock.Held());
    EXPECT_EQ(TakeInAnotherProcess(Path("work"), As::Tester, std::nullopt).ExitStatus,
              static_cast<int>(FolderLock::Outcome::Taken));

    // A holder killed without releasing it.
    const ChildOutcome killed = RunInChild([&] {
        FolderLock held;
        held.Take(Path("work"));
        raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(killed.Signal, SIGKILL);
    EXPECT_EQ(lock.Take(Path("work")), FolderLock::Outcome::Taken);
}

// A program the holder starts (a helper, a shell) must not keep the folder after the holder has
// let it go.
TEST_F(FolderLockTree, AProgramStartedByTheHolderDoesNotKeepTheFolder) {
    FolderLock lock;
    ASSERT_EQ(lock.Take(Path("work")), FolderLock::Outcome::Taken);
    // Until the child runs the program it holds what it inherited; its end of the pipe closes then.
    int untilExec[2];
    ASSERT_EQ(pipe2(untilExec, O_CLOEXEC), 0);
    const pid_t started = fork();
    if (started == 0) {
        execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(untilExec[1]);
    char ignored;
    while (read(untilExec[0], &ignored, 1) > 0) {
    }
    close(untilExec[0]);
    ASSERT_GT(started, 0);
    lock.Release();
    const FolderLock::Outcome again = lock.Take(Path("work"));
    kill(started, SIGKILL);
    waitpid(started, nullptr, 0);
    EXPECT_EQ(again, FolderLock::Outcome::Taken);
}

}  // namespace
