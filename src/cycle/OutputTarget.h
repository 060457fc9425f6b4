#pragma once

#include "os/FileDescriptor.h"

#include <sys/stat.h>

#include <optional>
#include <string>

// Where a file named by an absolute path really lies: its directory, held open, and its name there,
// with every symbolic link on the way followed, as the Windows file functions follow them. The name
// is no link; it may name nothing yet, or something that is no regular file.
//
// In a world-writable sticky directory a link is not followed when it belongs to neither the user
// nor the directory's owner (what the kernel's protected_symlinks does, whatever that setting is):
// there another user could plant it to make us write where they cannot.
struct OutputTarget {
    FileDescriptor Directory;
    std::string Name;
    std::optional<struct stat> Entry;  // what the name held when found; nothing when it names nothing
};

// Nothing when the path leads nowhere: a missing directory, a link not followed, a loop of links.
std::optional<OutputTarget> FindOutputTarget(const std::string& path);
