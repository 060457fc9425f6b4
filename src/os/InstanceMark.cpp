#include "os/InstanceMark.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <utility>

namespace {

bool PrivateDirectory(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 0777) == 0700;
}

}  // namespace

InstanceMark::InstanceMark(InstanceMark&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceMark& InstanceMark::operator=(InstanceMark&& other) noexcept {
    if (this != &other) {
        Delete();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

InstanceMark::~InstanceMark() { Delete(); }

InstanceMark::Outcome InstanceMark::Add(const QString& directory, const QString& name) {
    Delete();
    const QByteArray dir = directory.toLocal8Bit();
    if (!PrivateDirectory(dir))
        return Outcome::Failed;
    const QByteArray path = dir + '/' + name.toLocal8Bit();
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Outcome::Failed;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Outcome::AlreadyRunning : Outcome::Failed;
    }
    fd_ = fd;
    return Outcome::Added;
}

void InstanceMark::Delete() {
    if (fd_ < 0)
        return;
    close(fd_);  // closing the only descriptor releases the lock
    fd_ = -1;
}

QString InstanceMark::DefaultDirectory() {
    const QByteArray runtime = "/run/user/" + QByteArray::number(getuid());
    if (PrivateDirectory(runtime))
        return QString::fromLocal8Bit(runtime);
    const passwd* user = getpwuid(getuid());
    if (!user || !user->pw_dir)
        return {};
    const QByteArray own = QByteArray(user->pw_dir) + "/.korvelin";
    mkdir(own.constData(), 0700);
    return QString::fromLocal8Bit(own);
}
