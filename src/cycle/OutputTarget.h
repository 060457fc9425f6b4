#pragma once

#include "os/FileDescriptor.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

// Where a file named by an absolute path really lies: its directory, held open, and its name there,
// with every symbolic link on the way followed, as the Windows file functions follow them. The name
// is no link; it may name nothing yet, or something that is no regular file.
//
// In a world-writable sticky directory a link is not followed when it belongs to neither the user
// nor the directory's owner (what the kernel's protected_symlinks does, whatever that setting is):
// there another user could plant it to make us write where they cannot.
// The directory's handle: the target's own, or lent by the OutputFolder it was found in, which
// outlives the target.
class DirectoryHandle {
public:
    DirectoryHandle(FileDescriptor own) : own_(std::move(own)), fd_(own_.Get()) {}
    explicit DirectoryHandle(int lent) : fd_(lent) {}

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    FileDescriptor own_;
    int fd_ = -1;
};

struct OutputTarget {
    DirectoryHandle Directory;
    std::string Name;
    std::optional<struct stat> Entry;  // what the name held when found; nothing when it names nothing
};

// Nothing when the path leads nowhere: a missing directory, a link not followed, a loop of links.
std::optional<OutputTarget> FindOutputTarget(const std::string& path);

// A folder reached once for several files in it, every link on its way followed as above. Not
// reached, it keeps the system's reason (0 for a link refused), which each target found in it gives.
struct OutputFolder {
    std::string Path;
    DirectoryHandle Directory{-1};
    int Error = 0;
};

OutputFolder FindOutputFolder(const std::string& path);

// A folder kept reached from one use to the next while its path still leads to it, on the same
// mount: the path is looked at each time, one call against the walk's two, and walked anew when it
// leads to another folder or mount, or nowhere. The handle held keeps the folder's inode and its
// mount from being freed, so neither number can come back meaning another.
class KeptFolder {
public:
    const OutputFolder& Reach(const std::string& path);

private:
    struct Identity {
        uint32_t DeviceMajor = 0, DeviceMinor = 0;
        uint64_t Inode = 0, Mount = 0;
        bool operator==(const Identity&) const = default;
    };
    static std::optional<Identity> Identify(int at, const char* path, int flags);

    OutputFolder folder_;
    std::optional<Identity> reached_;
};

// What FindOutputTarget(folder.Path + '/' + name) finds, the folder's walk not taken again while the
// name is no link. A name that is a link is followed from the folder's path.
std::optional<OutputTarget> FindOutputTarget(const OutputFolder& folder, const std::string& name);
