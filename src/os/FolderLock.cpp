#include "os/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <cerrno>
#include <utility>

FolderLock::Outcome FolderLock::Take(const std::string& directory) {
    Release();
    if (directory.empty())
        return Outcome::Failed;
    // Not inherited by a program started from this one, which would keep the folder after its end.
    FileDescriptor folder(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return Outcome::Failed;
    if (flock(folder.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Failed;
    fd_ = std::move(folder);
    return Outcome::Taken;
}
