/*
 * Checks that local time follows a change of time zone made while the process runs, first through
 * TZ and then through the system's zone file. Both tests measure the zone as local time minus UTC.
 * The first sets TZ in this process and puts it back afterwards; the second changes mounts, so it
 * works in a child process and reports through the exit status.
 */
#include "os/Clock.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// How far the program's local clock is ahead of UTC, in minutes of a day, read at one moment.
int LocalOffsetMinutes() {
    // Both clocks must be read within one second, or a minute could turn between them and shift
    // the result by one. If the second changed, the pair is thrown away and read again.
    for (;;) {
        const std::time_t before = std::time(nullptr);
        const LocalTime local = Clock::Current().LocalNow();
        if (std::time(nullptr) != before)
            continue;
        std::tm utc{};
        gmtime_r(&before, &utc);
        const int minutes = (local.Hour * 60 + local.Minute) - (utc.tm_hour * 60 + utc.tm_min);
        // Local time and UTC may fall on different days, so the difference is wrapped into 0 to
        // 1439. At 01:00 UTC with local time 22:00, 1320 - 60 = 1260, and the wrap leaves 1260; at
        // 20:00 UTC with local time 01:30, 90 - 1200 = -1110 becomes 330.
        return (minutes + 24 * 60) % (24 * 60);
    }
}

class TimeZoneVariable {
public:
    TimeZoneVariable() {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
    }
    ~TimeZoneVariable() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Empty means TZ was not set, which differs from set to an empty string; the destructor then
    // removes the variable.
    std::optional<std::string> saved_;
};

TEST(Clock, FollowsTheTimeZoneVariableAfterItChanges) {
    const TimeZoneVariable restore;
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(LocalOffsetMinutes(), 0);
    // POSIX counts the offset westward from UTC, so -5:30 is ahead of UTC, and the 3 below is
    // behind it, which wraps to 21 hours.
    setenv("TZ", "<+0530>-5:30", 1);
    EXPECT_EQ(LocalOffsetMinutes(), 5 * 60 + 30);
    setenv("TZ", "<-03>3", 1);
    EXPECT_EQ(LocalOffsetMinutes(), 21 * 60);
}

// What a laptop's automatic time zone does: /etc/localtime replaced while the program runs, TZ unset.
// Shown in a private mount namespace, where the system's zone file can be covered by another.
TEST(Clock, FollowsTheSystemZoneFileWhenItIsReplaced) {
    if (geteuid() != 0)
        GTEST_SKIP() << "covering /etc/localtime needs root, for a private mount namespace";
    const char* utc = "/usr/share/zoneinfo/Etc/UTC";
    const char* india = "/usr/share/zoneinfo/Asia/Kolkata";
    if (access(utc, R_OK) != 0 || access(india, R_OK) != 0 || access("/etc/localtime", F_OK) != 0)
        GTEST_SKIP() << "needs the zone files of tzdata and an /etc/localtime";
    enum { Followed, NotFollowed, NoNamespace = 77 };
    const ChildOutcome outcome = RunInChild([&] {
        unsetenv("TZ");
        // A new namespace can still share mount events with its parent, so the whole tree is made
        // private before anything is mounted.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(utc, "/etc/localtime", nullptr, MS_BIND, nullptr) != 0)
            return int{NoNamespace};
        const int before = LocalOffsetMinutes();
        // This mount stacks on the first one, so the same path now shows different zone data
        // within one process.
        if (mount(india, "/etc/localtime", nullptr, MS_BIND, nullptr) != 0)
            return int{NoNamespace};
        const int after = LocalOffsetMinutes();
        return int{before == 0 && after == 5 * 60 + 30 ? Followed : NotFollowed};
    });
    if (outcome.ExitStatus == NoNamespace)
        GTEST_SKIP() << "this system refuses a private mount namespace (unshare) or a bind mount";
    EXPECT_EQ(outcome.ExitStatus, Followed);
}

}  // namespace
