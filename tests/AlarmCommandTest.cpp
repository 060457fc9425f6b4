#include "cycle/AlarmCommandOutput.h"
#include "os/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <fstream>

namespace {

// A command that writes its arguments to runs.txt as it starts and again as it ends; it ends once
// the file "go" exists, so the test decides how long it runs.
class AlarmCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // Under qemu's user-mode emulation (the arm64 test) Qt can start no child at all, as the
        // emulator refuses the clone it asks for; a board running its own kernel never does.
        QProcess probe;
        probe.start(QStringLiteral("/bin/true"));
        if (!probe.waitForStarted(5000))
            GTEST_SKIP() << "no child process starts here: " << probe.errorString().toStdString();
        probe.waitForFinished(5000);
        ASSERT_TRUE(dir.isValid());
        script = dir.filePath("alarm.sh");
        std::ofstream(script.toStdString()) << "#!/bin/sh\n"
                                               "echo \"start $*\" >> runs.txt\n"
                                               "while [ ! -e go ]; do sleep 0.01; done\n"
                                               "echo \"end $*\" >> runs.txt\n"
                                               "echo \"told $# words\"\n"
                                               "echo second line\n"
                                               "[ \"$2\" != fail ]\n";
        chmod(script.toUtf8().constData(), 0755);
        Log::Start("korvelin", true);
        testing::internal::CaptureStderr();
        capturing_ = true;
    }
    void TearDown() override {
        if (!capturing_)
            return;
        testing::internal::GetCapturedStderr();
        Log::Start("korvelin", false);
    }

    QByteArray Runs() const {
        QFile file(dir.filePath("runs.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Go() { QFile(dir.filePath("go")).open(QIODevice::WriteOnly); }
    // The event loop runs until the runs file says what is expected, or for five seconds.
    QByteArray RunsOnceAre(const QByteArray& expected) {
        for (QDeadlineTimer deadline(5000); Runs() != expected && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return Runs();
    }

    // What was said on stderr since the last look, once it is `lines` lines or after five seconds.
    std::string SaidOnceItHasLines(int lines) {
        std::string said;
        for (QDeadlineTimer deadline(5000);
             std::count(said.begin(), said.end(), '\n') < lines && !deadline.hasExpired();) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            said += testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
        }
        return said;
    }

    QTemporaryDir dir;
    QString script;
    bool capturing_ = false;  // stderr is captured from the set-up on, unless the test was skipped
};

// The cycle goes on while the command runs; changes meanwhile are not queued one by one: the latest
// runs once the running one has ended. Each end is one line: its status and the output's first line.
TEST_F(AlarmCommand, RunsNeverTwiceAtOnceAndTheLatestChangeAfterTheRunningOne) {
    std::string said;
    {
        AlarmCommandOutput command({script, QStringLiteral("--to"), QStringLiteral("a b")}, dir.path());
        command.AlarmChanged(AlarmState::High, QStringLiteral("31.50"));
        EXPECT_EQ(RunsOnceAre("start --to a b high 31.50\n"), "start --to a b high 31.50\n");
        command.AlarmChanged(AlarmState::Ok, QStringLiteral("29.00"));
        command.AlarmChanged(AlarmState::Stale, QStringLiteral("-"));
        QCoreApplication::processEvents();
        EXPECT_EQ(Runs(), "start --to a b high 31.50\n");
        Go();
        const QByteArray both =
            "start --to a b high 31.50\nend --to a b high 31.50\n"
            "start --to a b stale -\nend --to a b stale -\n";
        EXPECT_EQ(RunsOnceAre(both), both);
        said = SaidOnceItHasLines(2);
    }
    const std::string program = script.toStdString();
    EXPECT_EQ(said, "korvelin: alarm command " + program + " high 31.50: exit status 0: told 4 words\n" +
                        "korvelin: alarm command " + program + " stale -: exit status 0: told 4 words\n");
}

// Whatever the end, it is told once, as a warning unless the command succeeded.
TEST_F(AlarmCommand, EachWayOfEndingIsToldOnce) {
    const QString ignoresTerm = dir.filePath("stubborn.sh");
    std::ofstream(ignoresTerm.toStdString()) << "#!/bin/sh\ntrap '' TERM\necho waiting\nwhile :; do sleep 0.01; done\n";
    chmod(ignoresTerm.toUtf8().constData(), 0755);
    const struct {
        const char* Name;
        QStringList Command;
        int TimeLimitMs;
        std::string Said;
    } cases[] = {
        {"failing",
         {script},
         5000,
         "korvelin: alarm command " + script.toStdString() + " low fail: exit status 1: told 2 words\n"},
        {"too long",
         {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 30")},
         100,
         "korvelin: alarm command /bin/sh low fail: stopped after 100 ms\n"},
        {"deaf to SIGTERM",
         {ignoresTerm},
         100,
         "korvelin: alarm command " + ignoresTerm.toStdString() + " low fail: stopped after 100 ms: waiting\n"},
        {"running at the end",
         {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 30")},
         5000,
         "korvelin: alarm command /bin/sh low fail: killed at the end\n"},
        {"gone since the settings were read",
         {dir.filePath("gone")},
         5000,
         "korvelin: alarm command " + dir.filePath("gone").toStdString() +
             " low fail: could not be started: No such file or directory\n"},
    };
    Go();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string said;
        {
            AlarmCommandOutput command(c.Command, dir.path(), c.TimeLimitMs);
            command.AlarmChanged(AlarmState::Low, QStringLiteral("fail"));
            // The end comes at once for the command still running.
            said = SaidOnceItHasLines(c.Name == std::string("running at the end") ? 0 : 1);
        }
        said += testing::internal::GetCapturedStderr();
        testing::internal::CaptureStderr();
        EXPECT_EQ(said, c.Said);
    }
}

}  // namespace
