#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

// How a child process ended: its exit status, the signal that ended it, or that it was still
// running when its time was up (it was then killed).
struct ChildOutcome {
    bool Hung = false;
    int ExitStatus = -1;
    int Signal = 0;
};

// Runs `body` in a forked child and waits for it at most `limit`, so a call that hangs fails the
// test instead of stalling it. The child's exit status is what body returns; body must not use
// gtest, whose state stays with the parent.
inline ChildOutcome RunInChild(const std::function<int()>& body,
                               std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    ChildOutcome outcome;
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    if (pid < 0)
        return outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            outcome.Hung = true;
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(status))
        outcome.ExitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        outcome.Signal = WTERMSIG(status);
    return outcome;
}

// An unprivileged user to play the second user of the machine, when this process may become it.
struct OtherUser {
    uid_t Uid;
    gid_t Gid;
};
inline std::optional<OtherUser> Nobody() {
    const passwd* entry = getpwnam("nobody");
    if (geteuid() != 0 || entry == nullptr || entry->pw_uid == 0)
        return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

// In a child only: becomes the user for good (groups, group, then user).
inline bool Become(const OtherUser& user) {
    return setgroups(0, nullptr) == 0 && setgid(user.Gid) == 0 && setuid(user.Uid) == 0;
}
