#include "cycle/FileWrites.h"
#include "os/FileDescriptor.h"

#include "util/ChildProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>

namespace {

const std::string HistoryLine = "05.03.2009, 09:07:03, 23.50\r\n";
const std::string PresentLine =
    "05.03.2009, 09:07:03, 23.50\xB0"
    "C\r\n";

// Whether the file system holds some of the file's bytes in memory only, with no place on the disk
// chosen for them yet (delayed allocation): bytes a power cut would lose. Nothing when it cannot tell.
std::optional<bool> HoldsBytesOnlyInMemory(const std::string& path) {
    constexpr std::size_t MostExtents = 16;
    alignas(fiemap) std::array<char, sizeof(fiemap) + MostExtents * sizeof(fiemap_extent)> buffer{};
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = MostExtents;
    const FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd || ioctl(fd.Get(), FS_IOC_FIEMAP, map) != 0)
        return std::nullopt;
    for (unsigned extent = 0; extent < map->fm_mapped_extents; ++extent) {
        if (map->fm_extents[extent].fe_flags & FIEMAP_EXTENT_DELALLOC)
            return true;
    }
    return false;
}

bool WriteSynced(const std::string& path, const std::string& bytes) {
    const FileDescriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    return fd && write(fd.Get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
           fsync(fd.Get()) == 0;
}

// After a power cut a file holds what reached the disk; its size may have reached it first, carried by
// the next journal commit (the current-reading file's own sync makes one at every reading). So each
// write is on the disk when it returns.
TEST(DurableWrites, ALineIsOnTheDiskWhenItsWriteReturns) {
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    {
        const std::string unsynced = folder + "/unsynced";
        const FileDescriptor fd(open(unsynced.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_EQ(write(fd.Get(), HistoryLine.data(), HistoryLine.size()), static_cast<ssize_t>(HistoryLine.size()));
        if (HoldsBytesOnlyInMemory(unsynced) != true)
            GTEST_SKIP() << dir.path().toStdString() << " places written bytes at once (no delayed allocation)";
    }
    struct statvfs disk {};
    ASSERT_EQ(statvfs(folder.c_str(), &disk), 0);
    const std::string wholeBlock(disk.f_bsize, 'x');

    struct Case {
        const char* what;
        const char* name;
        std::optional<std::string> before;  // already on the disk
        std::function<WriteResult(const std::string&)> write;
    };
    const Case cases[] = {
        {"the current reading, new", "KORVELIN.dat", std::nullopt,
         [](const std::string& path) { return ReplaceFile(path, PresentLine); }},
        {"the current reading, replaced", "KORVELIN.dat", PresentLine,
         [](const std::string& path) { return ReplaceFile(path, PresentLine); }},
        {"the first history line", "KORVELIN.csv", std::nullopt,
         [](const std::string& path) { return AppendToFile(path, HistoryLine); }},
        {"a history line that starts a block", "KORVELIN.csv", wholeBlock,
         [](const std::string& path) { return AppendToFile(path, HistoryLine); }},
    };
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        unlink(path.c_str());
        if (c.before) {
            ASSERT_TRUE(WriteSynced(path, *c.before)) << c.what;
        }
        ASSERT_TRUE(c.write(path)) << c.what;
        EXPECT_EQ(HoldsBytesOnlyInMemory(path), false) << c.what;
    }
}

// The name of the calling thread, put back however the test ends.
class ThreadNameKept {
public:
    ThreadNameKept() { prctl(PR_GET_NAME, name_.data()); }
    ~ThreadNameKept() { prctl(PR_SET_NAME, name_.data()); }

private:
    std::array<char, 16> name_{};
};

// A file that takes the bytes but cannot keep them: the thread's name in /proc takes every write and
// refuses every sync. A line that did not reach the disk is a failed write, told as such.
TEST(DurableWrites, ALineTheFileSystemCannotKeepIsAFailedWrite) {
    const ThreadNameKept kept;
    const WriteResult write = AppendToFile("/proc/thread-self/comm", HistoryLine);
    EXPECT_FALSE(write);
    EXPECT_NE(write.Error, 0);
}

// A failed write keeps the reason of its own failing step, whatever errno held before, and tells
// none where the system gave none (a name that holds no regular file, a path that names a folder).
TEST(DurableWrites, AFailedWriteTellsItsOwnReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string missing = folder + "/missing/KORVELIN.dat";
    const ThreadNameKept kept;
    const struct {
        const char* Name;
        std::function<WriteResult()> Write;
        int Error;
    } cases[] = {
        {"replacing a folder", [&] { return ReplaceFile(folder, PresentLine); }, 0},
        {"appending to a folder", [&] { return AppendToFile(folder, HistoryLine); }, 0},
        {"replacing a device", [] { return ReplaceFile("/dev/null", PresentLine, 0644); }, 0},
        {"appending to a device", [] { return AppendToFile("/dev/null", HistoryLine); }, 0},
        {"replacing the root", [] { return ReplaceFile("/", PresentLine); }, 0},
        {"replacing in a missing folder", [&] { return ReplaceFile(missing, PresentLine); }, ENOENT},
        {"appending in a missing folder", [&] { return AppendToFile(missing, HistoryLine); }, ENOENT},
        {"appending to a file that refuses its sync",
         [] { return AppendToFile("/proc/thread-self/comm", HistoryLine); }, EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        errno = EBADF;
        const WriteResult write = c.Write();
        EXPECT_FALSE(write);
        EXPECT_EQ(write.Error, c.Error) << std::strerror(write.Error);
    }
}

// What the child of the test below tells in its exit status besides an errno.
enum FullDiskOutcome { NoFileSystemOfItsOwn = 200, NotPrepared, Appended, HalfLineLeft };

// A history line that the disk fills up in the middle of: the half line is taken back, and the
// failure keeps its reason, as the other files' do. A file system of 16 pages of its own, mounted
// in a mount namespace of the child's, so nothing else on the machine is ever full.
TEST(DurableWrites, AHistoryLineCutByAFullDiskFailsWithNoSpaceLeft) {
    QTemporaryDir dir;
    const std::string folder = QFile::encodeName(dir.path()).toStdString();
    const std::string path = folder + "/KORVELIN.csv";
    const long page = sysconf(_SC_PAGESIZE);
    const ChildOutcome outcome = RunInChild([&] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
            return int{NoFileSystemOfItsOwn};
        // The history ends five bytes before its page does; every other page is taken.
        const std::string history(static_cast<std::size_t>(page) - 5, 'h');
        if (!WriteSynced(path, history))
            return int{NotPrepared};
        const FileDescriptor filler(open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        const std::string block(static_cast<std::size_t>(page), 'f');
        while (write(filler.Get(), block.data(), block.size()) > 0) {
        }
        const WriteResult write = AppendToFile(path, HistoryLine);
        if (write)
            return int{Appended};
        struct stat kept {};
        if (stat(path.c_str(), &kept) != 0 || kept.st_size != static_cast<off_t>(history.size()))
            return int{HalfLineLeft};
        return write.Error;
    });
    if (outcome.ExitStatus == NoFileSystemOfItsOwn)
        GTEST_SKIP() << "no mount namespace with a tmpfs of its own (root is needed)";
    ASSERT_FALSE(outcome.Hung);
    EXPECT_NE(outcome.ExitStatus, HalfLineLeft);
    EXPECT_EQ(outcome.ExitStatus, ENOSPC) << "errno " << std::strerror(outcome.ExitStatus);
}

}  // namespace
