#include "os/InstanceMark.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <climits>
#include <utility>

namespace {

enum class Lock { Taken, Busy, Impossible };

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// The directory opened without following a link at its last step, when it is this user's; a mode
// wider or narrower than 0700 (made by hand, or under an odd umask) is put right.
int OpenOwnDirectory(const QByteArray& path) {
    Descriptor dir(open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (dir.Get() < 0 || fstat(dir.Get(), &info) != 0 || info.st_uid != getuid())
        return -1;
    if ((info.st_mode & 07777) != 0700 && fchmod(dir.Get(), 0700) != 0)
        return -1;
    return dir.Release();
}

// A home shared over NFS is seen by several machines, and NFS turns the lock into one the server
// keeps: each machine has a lock file of its own.
QByteArray MachineName() {
    char host[HOST_NAME_MAX + 1] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !*host)
        return "localhost";
    return QByteArray(host).replace('/', '_');
}

Lock LockIn(const QByteArray& directory, const QByteArray& fileName, int& held) {
    const Descriptor dir(OpenOwnDirectory(directory));
    if (dir.Get() < 0)
        return Lock::Impossible;
    Descriptor file(
        openat(dir.Get(), fileName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    struct stat info {};
    if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid())
        return Lock::Impossible;
    if (flock(file.Get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? Lock::Busy : Lock::Impossible;
    held = file.Release();
    return Lock::Taken;
}

}  // namespace

InstanceMark::InstanceMark(InstanceMark&& other) noexcept : fds_(std::exchange(other.fds_, {})) {}

InstanceMark& InstanceMark::operator=(InstanceMark&& other) noexcept {
    if (this != &other) {
        Delete();
        fds_ = std::exchange(other.fds_, {});
    }
    return *this;
}

InstanceMark::~InstanceMark() { Delete(); }

InstanceMark::Outcome InstanceMark::Add(const QStringList& directories, const QString& name) {
    Delete();
    const QByteArray fileName = name.toLocal8Bit() + '@' + MachineName();
    for (const QString& directory : directories) {
        int fd = -1;
        switch (LockIn(QFile::encodeName(directory), fileName, fd)) {
        case Lock::Taken:
            fds_.push_back(fd);
            break;
        case Lock::Busy:
            Delete();
            return Outcome::AlreadyRunning;
        case Lock::Impossible:
            break;
        }
    }
    return Held() ? Outcome::Added : Outcome::Failed;
}

void InstanceMark::Delete() {
    for (int fd : fds_)
        close(fd);  // closing the only descriptor releases its lock
    fds_.clear();
}

QStringList InstanceMark::DefaultDirectories() {
    QStringList directories{QStringLiteral("/run/user/") + QString::number(getuid())};
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir) {
        const QByteArray own = QByteArray(user->pw_dir) + "/.korvelin";
        mkdir(own.constData(), 0700);
        directories.append(QFile::decodeName(own));
    }
    return directories;
}
