#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

// A fresh ext4 of a few MiB on a loop device, mounted at `folder` in a mount namespace of the calling
// process's own, so the mount and the loop device go with the process however it ends (the loop
// device is detached when its last mount goes). For a forked child only: the namespace stays with
// the process. Needs root, mkfs.ext4 and mount; Mounted() is false without them.
class LoopDisk {
public:
    // The journal's own timer is put off so that only the writes under test make journal commits.
    LoopDisk(const std::string& image, const std::string& folder) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mkdir(folder.c_str(), 0755) != 0)
            return;
        const std::string made = "truncate -s 8M '" + image +
                                 "' && mkfs.ext4 -q -E lazy_itable_init=0,lazy_journal_init=0 '" + image +
                                 "' && mount -o loop,commit=600 '" + image + "' '" + folder + "'";
        struct stat mounted {};
        if (std::system((made + " >/dev/null 2>&1").c_str()) != 0 || stat(folder.c_str(), &mounted) != 0)
            return;
        folder_ = folder;
        stat_ = "/sys/dev/block/" + std::to_string(major(mounted.st_dev)) + ':' +
                std::to_string(minor(mounted.st_dev)) + "/stat";
        mounted_ = Flushes().has_value();
    }

    bool Mounted() const { return mounted_; }

    // This file system's writes on the device and its journal committed, no other file system's.
    void Sync() const {
        const int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            syncfs(fd);
            close(fd);
        }
    }

    // The cache flushes the file system has asked of the device so far (a journal commit, a sync).
    std::optional<unsigned long long> Flushes() const {
        std::ifstream stat(stat_);
        unsigned long long field = 0;
        for (int k = 1; k <= 16; ++k) {
            if (!(stat >> field))
                return std::nullopt;
        }
        return field;
    }

private:
    std::string folder_;
    std::string stat_;
    bool mounted_ = false;
};
