#pragma once

#include "cycle/OutputTarget.h"

#include <sys/types.h>
#include <string>
#include <string_view>

// Both writers take an absolute path, follow symbolic links to their target (see OutputTarget.h),
// write only a regular file or a new one, never wait on the path (a FIFO, a device), and skip a
// file the user may not write. A new file gets 0666 less the umask. Both tell whether they wrote,
// and if not, why.

// Written, or the system's reason the write failed: 0 where none tells it (a name that holds no
// regular file), else the errno of the step that failed, kept across the cleanup after it.
struct WriteResult {
    bool Written = false;
    int Error = 0;
    explicit operator bool() const { return Written; }
};

// Whether a replaced file's new content is on the disk before its new name is. Without the flush
// the kernel writes it within its own interval: a reader or a kill still finds the old content or
// the new one, but a power cut may leave an older one, and on a file system that does not write a
// file renamed over another before the rename (ext4 does, unless mounted noauto_da_alloc) an empty
// one. It spares the flash card a journal commit at every write.
enum class Flush { BeforeRename, None };

// Replaces the file's whole content at once: a reader, a kill or a power cut leaves the old content
// or the new one, never an empty or half-written file. The new file keeps the old one's permission
// bits, without setuid, setgid and sticky. When no temporary file can be made beside the file (a
// directory the user may not write, a disk too full for a second copy) but the file itself may be
// written, it is rewritten in place, without that promise.
WriteResult ReplaceFile(const std::string& path, std::string_view content, Flush flush = Flush::BeforeRename);
// The same with these permission bits, whatever the old file had: for a file other users must read.
WriteResult ReplaceFile(const std::string& path, std::string_view content, mode_t mode,
                        Flush flush = Flush::BeforeRename);

// The same for the file `name` in a folder found once for several files.
WriteResult ReplaceFile(const OutputFolder& folder, const std::string& name, std::string_view content,
                        Flush flush = Flush::BeforeRename);

// Removes the temporary files a run killed in the middle of ReplaceFile left beside the file: regular
// files of this user named as only ReplaceFile names them (".KORVELIN.dat.korvelin-tmp-" and six
// letters or digits); a file of any other name is left alone. Tells whether the file's folder was
// reached.
bool RemoveLeftoverTemporaries(const std::string& path);

// Appends the bytes with one write at the file's real end, creating the file when missing, and has
// them on the disk before it returns: a power cut leaves the file without them or with them whole.
// A file whose last line lacks its CR LF (or only its LF) gets it first, in the same write.
WriteResult AppendToFile(const std::string& path, std::string_view bytes);

// Appends as AppendToFile does, the file kept open from one append to the next: the name is looked
// at every time and the file opened again when the name holds another file (renamed away, removed,
// replaced) or one the user no longer owns with its write bit, whose open would decide anew. A file
// of another owner is opened at every append, as AppendToFile opens it.
class AppendingFile {
public:
    WriteResult Append(const OutputFolder& folder, const std::string& name, std::string_view bytes);

private:
    FileDescriptor open_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};
