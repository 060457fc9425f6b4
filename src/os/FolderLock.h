#pragma once

#include "os/FileDescriptor.h"

#include <string>

// The mark of the folder a Korvelin works in: an exclusive lock on the folder itself, held until
// released or the process ends. Two programs working in one folder keep each other out with it
// whoever runs them and wherever each keeps its instance mark, as they would write the same files.
// The lock is on the folder, not on its name, so a folder reached through a symbolic link or a bind
// mount is the same folder; no file is added to it.
class FolderLock {
public:
    enum class Outcome { Taken, AlreadyRunning, Failed };
    // AlreadyRunning when another program holds the folder; Failed when it cannot carry a lock (no
    // folder, one this user may enter but not read, a file system without such locks): the program
    // may run, it just does not keep another one out of the folder.
    Outcome Take(const std::string& directory);
    void Release() { fd_ = FileDescriptor(); }
    bool Held() const { return static_cast<bool>(fd_); }

private:
    FileDescriptor fd_;
};
