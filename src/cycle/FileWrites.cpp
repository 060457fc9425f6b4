#include "cycle/FileWrites.h"

#include "cycle/OutputTarget.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <random>
#include <vector>

namespace {

// O_NONBLOCK: opening a FIFO that slipped in after the type check must not wait for a reader.
constexpr int OpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
constexpr int WriteFlags = O_WRONLY | OpenFlags;
constexpr std::string_view TemporaryLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t TemporarySuffixLength = 6;
// Our temporary files are hidden and carry the program's mark, ".KORVELIN.dat.korvelin-tmp-Ab3dE9",
// so that no file a person or another program names beside ours is ever taken for one.
constexpr std::string_view TemporaryMark = ".korvelin-tmp-";

std::string TemporaryPrefix(std::string_view name) { return '.' + std::string(name) + std::string(TemporaryMark); }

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

// The permission bits a file created with open() would get: 0666 less the process's umask.
mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// The owner's write bit is the whole answer for the owner, whatever access list the file has; the
// kernel asked anyway would refuse only a read-only file system or an immutable file, and the
// replace meets both itself and fails with the same reason. It spares the reading a call.
bool OwnerMayWrite(const struct stat& file) { return (file.st_mode & S_IWUSR) && file.st_uid == geteuid(); }

// The reason the call that just failed gave.
WriteResult Failed() { return {false, errno}; }

// Opens `name` in the directory with the access mode in `flags` when it is a regular file; creates it
// with O_CREAT. When it cannot, `failure` tells why. `info` is what the open file is.
FileDescriptor OpenRegular(int directory, const std::string& name, int flags, WriteResult& failure, struct stat& info) {
    FileDescriptor fd(openat(directory, name.c_str(), OpenFlags | flags, 0666));
    if (!fd || fstat(fd.Get(), &info) != 0) {
        failure = Failed();
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        failure = {};
        return {};
    }
    return fd;
}

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool IsTemporaryName(std::string_view entry, const std::string& prefix) {
    if (entry.size() != prefix.size() + TemporarySuffixLength || !entry.starts_with(prefix))
        return false;
    return std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(prefix.size()), entry.end(),
                       [](char c) { return TemporaryLetters.find(c) != std::string_view::npos; });
}

FileDescriptor CreateTemporary(int directory, const std::string& name, std::string& temporary) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, TemporaryLetters.size() - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = TemporaryPrefix(name);
        for (std::size_t i = 0; i < TemporarySuffixLength; ++i)
            temporary += TemporaryLetters[letter(random)];
        FileDescriptor fd(openat(directory, temporary.c_str(), WriteFlags | O_CREAT | O_EXCL, 0600));
        if (fd || errno != EEXIST)
            return fd;
    }
    return {};
}

// A run killed between making its temporary file and renaming it leaves the file behind: remove
// such files, but only regular files of this user under our marked names.
void RemoveLeftovers(int directory, const std::string& name) {
    const std::string prefix = TemporaryPrefix(name);
    const int listing = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* entries = fdopendir(listing);
    if (entries == nullptr) {
        close(listing);
        return;
    }
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(entries)) {
        if (IsTemporaryName(entry->d_name, prefix))
            leftovers.emplace_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& leftover : leftovers) {
        struct stat info {};
        if (fstatat(directory, leftover.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == geteuid())
            unlinkat(directory, leftover.c_str(), 0);
    }
}

// Writes a temporary file named after `ours` and renames it over `name`.
WriteResult ReplaceBeside(int directory, const std::string& ours, const std::string& name, mode_t mode,
                          std::string_view content, Flush flush) {
    std::string temporary;
    FileDescriptor fd = CreateTemporary(directory, ours, temporary);
    if (!fd)
        return Failed();
    // Flushed, the content is on the disk before the new name is: after a power cut the file holds
    // the old line or the new one, never nothing.
    const bool written = fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), content) &&
                         (flush == Flush::None || fdatasync(fd.Get()) == 0);
    WriteResult result = written ? WriteResult{true, 0} : Failed();
    if (!fd.Close() && result)
        result = Failed();
    if (result && renameat(directory, temporary.c_str(), directory, name.c_str()) == 0)
        return result;
    if (result)
        result = Failed();
    unlinkat(directory, temporary.c_str(), 0);
    return result;
}

// The new content over the old, then the rest cut off: a reader never finds the file empty.
WriteResult RewriteInPlace(int fd, std::string_view content) {
    const ssize_t written = pwrite(fd, content.data(), content.size(), 0);
    if (written < 0)
        return Failed();
    // A short write tells no reason of its own.
    if (written != static_cast<ssize_t>(content.size()))
        return {false, ENOSPC};
    if (ftruncate(fd, static_cast<off_t>(content.size())) != 0)
        return Failed();
    return {true, 0};
}

// `ours` is the name the program writes, which its temporary files carry.
WriteResult Replace(const std::optional<OutputTarget>& target, const std::string& ours, std::string_view content,
                    std::optional<mode_t> wanted, Flush flush) {
    if (!target)
        return Failed();
    const int directory = target->Directory.Get();
    std::optional<mode_t> mode = wanted;
    if (const std::optional<struct stat>& old = target->Entry) {
        if (!S_ISREG(old->st_mode))
            return {};
        // The directory may allow replacing a file the user may not write: it is kept as it is. Asked
        // without opening it, which would cost the reading two more calls for a file it rarely needs.
        if (!OwnerMayWrite(*old) &&
            faccessat(directory, target->Name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
            return Failed();
        if (!mode)
            mode = old->st_mode & 0777;
    }
    // Asked only for a new file: reading the umask takes two calls that set it.
    if (!mode)
        mode = NewFileMode();
    const WriteResult beside = ReplaceBeside(directory, ours, target->Name, *mode, content, flush);
    // No temporary file could be made or renamed (a directory the user may not write, no room for a
    // second copy, another user's file in a sticky directory): the file itself is rewritten.
    if (beside || !target->Entry)
        return beside;
    WriteResult failure;
    struct stat opened {};
    const FileDescriptor current = OpenRegular(directory, target->Name, O_WRONLY, failure, opened);
    return current ? RewriteInPlace(current.Get(), content) : failure;
}

// A path that leads nowhere for a reason of our own (a link refused, too many links) has none from
// the system.
std::optional<OutputTarget> TargetOf(const std::string& path) {
    errno = 0;
    return FindOutputTarget(path);
}

// The file an append goes to, opened. When it cannot be, `failure` tells why.
FileDescriptor OpenToAppend(const std::optional<OutputTarget>& target, WriteResult& failure, struct stat& opened) {
    if (!target) {
        failure = Failed();
        return {};
    }
    if (target->Entry && !S_ISREG(target->Entry->st_mode)) {
        failure = {};
        return {};
    }
    const int directory = target->Directory.Get();
    // Made only where nothing is: O_CREAT on another user's file in a sticky directory would meet the
    // kernel's protected_regular rule, so a file that exists is opened without it.
    if (!target->Entry)
        return OpenRegular(directory, target->Name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, failure, opened);
    // Opened to read too, for its last byte; one the user may write but not read is appended to as it is.
    FileDescriptor fd = OpenRegular(directory, target->Name, O_RDWR | O_APPEND, failure, opened);
    if (!fd && failure.Error == EACCES)
        fd = OpenRegular(directory, target->Name, O_WRONLY | O_APPEND, failure, opened);
    return fd;
}

// What the last line of a file just opened lacks of its line end. Left without it (cut in the middle
// of a write, saved so by an editor or a script), the file would get our line glued onto its last one
// and every reader would lose both. Once our line is written the file ends with CR LF, so a file kept
// open is not looked at again.
std::string_view LineEndOwed(const FileDescriptor& fd, const struct stat& opened) {
    char last = '\n';
    if (opened.st_size > 0 && pread(fd.Get(), &last, 1, opened.st_size - 1) != 1)
        return {};
    if (last == '\n')
        return {};
    // Cut between its CR and LF, the last line is made whole again.
    return last == '\r' ? "\n" : "\r\n";
}

// Appends the line to a file opened by OpenToAppend, after what its last line owes, and has the
// bytes on the disk.
WriteResult AppendOpen(const FileDescriptor& fd, std::string_view owed, std::string_view line) {
    const std::string joined = owed.empty() ? std::string() : std::string(owed).append(line);
    const std::string_view bytes = owed.empty() ? line : std::string_view(joined);
    // One write call with what is owed, so the line lands whole at the end even when another program
    // appends too.
    const ssize_t written = write(fd.Get(), bytes.data(), bytes.size());
    WriteResult result{true, 0};
    if (written < 0) {
        result = Failed();
    } else if (written != static_cast<ssize_t>(bytes.size())) {
        result = {false, ENOSPC};
        // A disk that fills up mid-line would leave half a line for the readers: take it back. A
        // short write tells no reason; writing the rest does (no space, the file-size limit). Where
        // even taking it back fails nothing more can be done: the write is told as failed either way.
        // Where the line began is asked only then: O_APPEND left the offset at the end of its part.
        if (written > 0) {
            const off_t lineStart = lseek(fd.Get(), 0, SEEK_CUR) - written;
            if (write(fd.Get(), bytes.data() + written, bytes.size() - static_cast<size_t>(written)) < 0)
                result = Failed();
            [[maybe_unused]] const int undone = ftruncate(fd.Get(), lineStart);
        }
    }
    // The file's new size can reach the disk without its bytes, carried by any journal commit: the
    // next reading's current-reading file makes one. A power cut then leaves NUL bytes where the line
    // was, for every later reader and append. Synced here, the line is on the disk before that.
    if (result && fdatasync(fd.Get()) != 0)
        result = Failed();
    return result;
}

WriteResult Append(const std::optional<OutputTarget>& target, std::string_view bytes) {
    WriteResult failure;
    struct stat opened {};
    FileDescriptor fd = OpenToAppend(target, failure, opened);
    if (!fd)
        return failure;
    WriteResult result = AppendOpen(fd, LineEndOwed(fd, opened), bytes);
    if (!fd.Close() && result)
        result = Failed();
    return result;
}

}  // namespace

WriteResult ReplaceFile(const std::string& path, std::string_view content, Flush flush) {
    return Replace(TargetOf(path), BaseName(path), content, std::nullopt, flush);
}

WriteResult ReplaceFile(const std::string& path, std::string_view content, mode_t mode, Flush flush) {
    return Replace(TargetOf(path), BaseName(path), content, mode, flush);
}

WriteResult ReplaceFile(const OutputFolder& folder, const std::string& name, std::string_view content, Flush flush) {
    return Replace(FindOutputTarget(folder, name), name, content, std::nullopt, flush);
}

bool RemoveLeftoverTemporaries(const std::string& path) {
    const std::optional<OutputTarget> target = FindOutputTarget(path);
    if (!target)
        return false;
    // Our temporary files carry the name we write, even beside a link's target of another name.
    RemoveLeftovers(target->Directory.Get(), BaseName(path));
    return true;
}

WriteResult AppendToFile(const std::string& path, std::string_view bytes) { return Append(TargetOf(path), bytes); }

WriteResult AppendingFile::Append(const OutputFolder& folder, const std::string& name, std::string_view bytes) {
    const std::optional<OutputTarget> target = FindOutputTarget(folder, name);
    // The same file, as the name holds it now: its permission bits are looked at each time, as an
    // open would look at them.
    const bool same = target && target->Entry && target->Entry->st_dev == device_ && target->Entry->st_ino == inode_ &&
                      S_ISREG(target->Entry->st_mode) && OwnerMayWrite(*target->Entry);
    std::string_view owed;
    if (!same || !open_) {
        WriteResult failure;
        struct stat opened {};
        open_ = OpenToAppend(target, failure, opened);
        if (!open_)
            return failure;
        device_ = opened.st_dev;
        inode_ = opened.st_ino;
        owed = LineEndOwed(open_, opened);
    }
    const WriteResult result = AppendOpen(open_, owed, bytes);
    if (!result)
        open_ = {};
    return result;
}
