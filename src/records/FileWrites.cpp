#include "records/FileWrites.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool ReplaceFile(const std::string& path, std::string_view content) {
    mode_t mode = 0666 & ~[] { const mode_t mask = umask(0); umask(mask); return mask; }();
    struct stat old {};
    if (stat(path.c_str(), &old) == 0)
        mode = old.st_mode & 07777;

    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, content);
    const bool closed = close(fd) == 0;
    if (written && closed && rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    unlink(temporary.c_str());
    return false;
}

bool AppendToFile(const std::string& path, std::string_view bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // One write call, so the line lands whole at the end even when another program appends too.
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const bool closed = close(fd) == 0;
    return written == static_cast<ssize_t>(bytes.size()) && closed;
}
