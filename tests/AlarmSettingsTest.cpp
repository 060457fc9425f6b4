/*
 * Feeds short INI texts to ReadCycleSettings and command lines to SplitCommandLine, and compares
 * the results with tables of expected values and exact complaint texts. A case passes as raw text
 * through the reader, and the limits, the command words and the list of complaints are read off
 * the CycleSettings it returns. The number cases run inside UnderEachLocale. The command cases
 * need real files in a temporary folder, because the outcome depends on whether a file exists and
 * on its mode bits. Complaints are compared as whole lists, so a changed wording, order or count
 * fails here.
 */
#include "cycle/AlarmCommandLine.h"
#include "cycle/CycleSettings.h"
#include "util/UnderEachLocale.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <fstream>

namespace {

// Zero, negative and unreadable values give 0, and the upper limit is seven days, 604800 seconds.
// A positive value is also raised to a floor: with GetTemp=10 the floor is twice that, so 19
// becomes 20 while 21 stays.
TEST(AlarmSettings, StaleSecondsAreHeldInTheirLimits) {
    const struct {
        const char* Ini;
        int32_t Stale;
    } cases[] = {
        {"", 0},
        {"[ALARM]\nStale=120", 120},
        {"[ALARM]\nStale=-5", 0},
        {"[ALARM]\nStale=2 min", 0},
        {"[ALARM]\nStale=99999999", 7 * 24 * 3600},
        {"[ALARM]\nStale=1", 4},
        {"[TIMERS]\nGetTemp=10\n[ALARM]\nStale=19", 20},
        {"[TIMERS]\nGetTemp=10\n[ALARM]\nStale=21", 21},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        const CycleSettings s = ReadCycleSettings(ProfileReader::FromBytes(c.Ini), "", QStringLiteral("m"));
        EXPECT_EQ(s.Alarm.StaleSeconds, c.Stale);
        // The limits are optionals, so this asks whether they are present: a limit of 0 would fail
        // here too.
        EXPECT_FALSE(s.Alarm.High || s.Alarm.Low);
        // An unreadable Stale is silent: "2 min" becomes 0 without a complaint, unlike an
        // unreadable High or Low.
        EXPECT_TRUE(s.Complaints.empty());
    }
}

// High and Low as whole numbers read as they always were ($1E among them), or with a fraction after
// a point or a comma whatever the user's locale; anything else is one complaint and no limit there.
TEST(AlarmSettings, LimitsAreWholeOrFractionalNumbersOrTold) {
    const struct {
        const char* Ini;
        std::optional<double> High, Low;
        std::vector<std::string> Complaints;
    } cases[] = {
        {"High=30\nLow=-5", 30, -5, {}},
        {"High=+30\nLow=$A", 30, 10, {}},
        {"High=30.5\nLow=-5,25", 30.5, -5.25, {}},
        {"High=30,50\nLow=-.5", 30.5, -0.5, {}},
        {"High=99999999999", 99999999999.0, {}, {}},
        {"High=\nLow=", {}, {}, {}},
        {"High=abc", {}, {}, {"[ALARM] High \"abc\" is not a number; no alarm above"}},
        {"Low=5 °C\nHigh=30.5", 30.5, {}, {"[ALARM] Low \"5 °C\" is not a number; no alarm below"}},
        {"High=3e1\nLow=nan",
         {},
         {},
         {"[ALARM] High \"3e1\" is not a number; no alarm above",
          "[ALARM] Low \"nan\" is not a number; no alarm below"}},
        {"High=inf", {}, {}, {"[ALARM] High \"inf\" is not a number; no alarm above"}},
        {"High=30 .5", {}, {}, {"[ALARM] High \"30 .5\" is not a number; no alarm above"}},
        {"High=30.5.0", {}, {}, {"[ALARM] High \"30.5.0\" is not a number; no alarm above"}},
    };
    // The whole table runs inside the callback, so "30.5" and "30,50" must both give 30.5
    // whichever decimal sign is in force.
    UnderEachLocale([&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Ini);
            const CycleSettings s =
                ReadCycleSettings(ProfileReader::FromBytes(std::string("[ALARM]\n") + c.Ini), "", QStringLiteral("m"));
            // Exact comparison works because the expected numbers, such as 30.5 and -5.25, have
            // exact binary forms; an absent limit equals only an absent one.
            EXPECT_EQ(s.Alarm.High, c.High);
            EXPECT_EQ(s.Alarm.Low, c.Low);
            EXPECT_EQ(s.Complaints, c.Complaints);
        }
    });
}

// Nothing but blanks and double quotes is special: no shell reads the line.
TEST(AlarmSettings, TheCommandLineIsSplitIntoWordsWithoutAShell) {
    // No value means a quote left open, which differs from the empty list a blank line gives.
    const struct {
        const char* Line;
        std::optional<QStringList> Words;
    } cases[] = {
        {"", QStringList()},
        {"   \t ", QStringList()},
        {"/bin/alarm", QStringList{"/bin/alarm"}},
        {"  /bin/alarm   a\tb  ", QStringList{"/bin/alarm", "a", "b"}},
        {"\"/opt/my alarm/run\" \"two words\" x", QStringList{"/opt/my alarm/run", "two words", "x"}},
        {"run a\"b c\"d \"\"", QStringList{"run", "ab cd", ""}},
        {"run $HOME ~ * `id` a\\ b;rm", QStringList{"run", "$HOME", "~", "*", "`id`", "a\\", "b;rm"}},
        {"run \"open", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        // A quote may open inside a word: a"b c"d becomes the one word "ab cd". A bare pair of
        // quotes is kept as an empty word.
        EXPECT_EQ(SplitCommandLine(QString::fromUtf8(c.Line)), c.Words);
    }
}

// What runs is settled when the settings are read: an absolute path, a name on PATH, or a path taken
// from the work folder; anything that cannot run is one complaint and no command.
TEST(AlarmSettings, TheCommandIsFoundOnceOrToldOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string work = dir.path().toStdString();
    // The temporary stream is closed at the end of its statement, so the script is written before
    // chmod. The mode is set explicitly because the umask affects the one a new file gets.
    const auto file = [&](const char* name, mode_t mode) {
        std::ofstream(work + "/" + name) << "#!/bin/sh\n";
        chmod((work + "/" + name).c_str(), mode);
        return QString::fromStdString(work + "/" + name);
    };
    const QString runnable = file("alarm.sh", 0755);
    const QString plain = file("plain.sh", 0644);
    // The place of sh differs between systems, so the expected path is looked up on PATH too.
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    ASSERT_FALSE(sh.isEmpty());
    const struct {
        std::string Line;
        QStringList Command;
        std::vector<std::string> Complaints;
    } cases[] = {
        {runnable.toStdString() + " --to owner", {runnable, "--to", "owner"}, {}},
        {"alarm.sh", {}, {"[ALARM] Command \"alarm.sh\" names no program that exists; no command is run"}},
        {"./alarm.sh x", {runnable, "x"}, {}},
        {"sh -c", {sh, "-c"}, {}},
        // Every value loses a pair of enclosing quotes first: the words' quotes need one around them.
        {"\"\"" + runnable.toStdString() + "\" \"a b\"\"", {runnable, "a b"}, {}},
        {"plain.sh", {}, {"[ALARM] Command \"plain.sh\" names no program that exists; no command is run"}},
        {"./plain.sh",
         {},
         {"[ALARM] Command \"./plain.sh\" names \"" + work +
          "/plain.sh\", which is not an executable file; "
          "no command is run"}},
        {"./",
         {},
         {"[ALARM] Command \"./\" names \"" + work + "\", which is not an executable file; no command is run"}},
        {"\"" + runnable.toStdString() + " x",
         {},
         {"[ALARM] Command \"\\\"" + runnable.toStdString() +
          " x\" has a double quote that is not closed; no command is run"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        // The folder matters for paths with a slash: "./alarm.sh" is found in it, whereas the bare
        // "alarm.sh" is not, although the file lies there.
        const CycleSettings s =
            ReadCycleSettings(ProfileReader::FromBytes("[ALARM]\nCommand=" + c.Line), work, QStringLiteral("m"));
        // A case with a complaint expects an empty command, so no half-parsed words may remain.
        EXPECT_EQ(s.AlarmCommand, c.Command);
        EXPECT_EQ(s.Complaints, c.Complaints);
    }
}

}  // namespace
