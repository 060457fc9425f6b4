#include "cycle/OutputTarget.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <deque>

namespace {

// The kernel gives up after 40 links on one path; so do we.
constexpr int MostLinks = 40;

std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string component = path.substr(start, end - start);
        if (!component.empty() && component != ".")
            components.push_back(component);
        start = end + 1;
    }
    return components;
}

FileDescriptor OpenDirectory(int at, const char* name) {
    return FileDescriptor(openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

bool MayFollow(int directory, const struct stat& link) {
    struct stat holder {};
    if (fstat(directory, &holder) != 0)
        return false;
    const bool shared = (holder.st_mode & S_ISVTX) && (holder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == holder.st_uid;
}

std::optional<std::string> LinkText(int directory, const char* name) {
    std::string text(PATH_MAX, '\0');
    const ssize_t length = readlinkat(directory, name, text.data(), text.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= text.size())
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The folder where no component of its path is a link: then the kernel's own walk reaches the
// folder ours would, in one call instead of two for each component, at every reading. Nothing where a
// link is on the way (ours follows it, or refuses it in a sticky folder) or where the kernel has no
// openat2 (before 5.6, some emulators).
FileDescriptor LinkFreeFolder(const std::string& folder) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    return FileDescriptor(static_cast<int>(syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how)));
}

bool IsFileName(const std::string& name) { return !name.empty() && name != "." && name != ".."; }

// The name in a folder reached: nothing when it is a link, which the whole walk follows.
std::optional<OutputTarget> TargetIn(DirectoryHandle directory, std::string name) {
    struct stat entry {};
    if (fstatat(directory.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional(OutputTarget{std::move(directory), std::move(name), std::nullopt})
                               : std::nullopt;
    if (S_ISLNK(entry.st_mode))
        return std::nullopt;
    return OutputTarget{std::move(directory), std::move(name), entry};
}

std::optional<OutputTarget> LinkFreeTarget(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    std::string name = path.substr(slash + 1);
    if (!IsFileName(name))
        return std::nullopt;
    FileDescriptor directory = LinkFreeFolder(slash == 0 ? "/" : path.substr(0, slash));
    if (!directory)
        return std::nullopt;
    return TargetIn(std::move(directory), std::move(name));
}

// Our own walk from "/", each link on the way followed or refused. It ends at the path's last
// component, or, for `intoLast`, in it as a folder: then the target names nothing there.
std::optional<OutputTarget> Walk(const std::string& path, bool intoLast) {
    FileDescriptor directory = OpenDirectory(AT_FDCWD, "/");
    std::deque<std::string> pending = Components(path);
    int links = 0;
    while (directory && !pending.empty()) {
        const std::string name = std::move(pending.front());
        pending.pop_front();
        if (name == "..") {
            directory = OpenDirectory(directory.Get(), "..");
            continue;
        }
        struct stat entry {};
        if (fstatat(directory.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && pending.empty() && !intoLast)
                return OutputTarget{std::move(directory), name, std::nullopt};
            return std::nullopt;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > MostLinks || !MayFollow(directory.Get(), entry))
                return std::nullopt;
            const std::optional<std::string> target = LinkText(directory.Get(), name.c_str());
            if (!target)
                return std::nullopt;
            if (target->front() == '/')
                directory = OpenDirectory(AT_FDCWD, "/");
            std::deque<std::string> spliced = Components(*target);
            pending.insert(pending.begin(), spliced.begin(), spliced.end());
            continue;
        }
        if (pending.empty() && !intoLast)
            return OutputTarget{std::move(directory), name, entry};
        directory = OpenDirectory(directory.Get(), name.c_str());
    }
    // The path ends in a directory ("/", "..", a link to "/"): no file to write.
    if (!intoLast || !directory)
        return std::nullopt;
    return OutputTarget{std::move(directory), "", std::nullopt};
}

}  // namespace

std::optional<OutputTarget> FindOutputTarget(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    if (std::optional<OutputTarget> target = LinkFreeTarget(path))
        return target;
    return Walk(path, false);
}

OutputFolder FindOutputFolder(const std::string& path) {
    errno = 0;
    OutputFolder folder{path};
    if (path.empty() || path.front() != '/')
        return folder;
    folder.Directory = LinkFreeFolder(path);
    if (folder.Directory)
        return folder;
    errno = 0;
    if (std::optional<OutputTarget> reached = Walk(path, true))
        folder.Directory = std::move(reached->Directory);
    else
        folder.Error = errno;
    return folder;
}

std::optional<OutputTarget> FindOutputTarget(const OutputFolder& folder, const std::string& name) {
    if (!folder.Directory) {
        errno = folder.Error;
        return std::nullopt;
    }
    if (IsFileName(name) && name.find('/') == std::string::npos) {
        if (std::optional<OutputTarget> target = TargetIn(DirectoryHandle(folder.Directory.Get()), name))
            return target;
    }
    return FindOutputTarget(folder.Path + '/' + name);
}

std::optional<KeptFolder::Identity> KeptFolder::Identify(int at, const char* path, int flags) {
    struct statx info {};
    if (statx(at, path, flags, STATX_INO | STATX_MNT_ID, &info) != 0 || !(info.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    return Identity{info.stx_dev_major, info.stx_dev_minor, info.stx_ino, info.stx_mnt_id};
}

const OutputFolder& KeptFolder::Reach(const std::string& path) {
    if (reached_ && path == folder_.Path && Identify(AT_FDCWD, path.c_str(), 0) == reached_)
        return folder_;
    folder_ = FindOutputFolder(path);
    reached_ = folder_.Directory ? Identify(folder_.Directory.Get(), "", AT_EMPTY_PATH) : std::nullopt;
    return folder_;
}
