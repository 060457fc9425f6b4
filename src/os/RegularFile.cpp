/*
 * Reads a file whole into memory, with a limit on its size. The kind and size are checked on the
 * opened descriptor, not on the name, so they belong to the same file that is then read. Every
 * refusal goes through Refused, which leaves Bytes empty.
 */
#include "os/RegularFile.h"

#include "os/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

RegularFile Refused(RegularFile::Refusal why, int error = 0) { return {why, error, {}}; }

}  // namespace

RegularFile ReadRegularFile(const std::string& fileName, std::size_t maxBytes) {
    // O_NONBLOCK keeps open() from waiting for a writer when the name is a FIFO.
    const FileDescriptor fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return Refused(errno == ENOENT ? RegularFile::Refusal::Missing : RegularFile::Refusal::Unreadable, errno);
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return Refused(RegularFile::Refusal::Unreadable, errno);
    if (S_ISDIR(st.st_mode))
        return Refused(RegularFile::Refusal::Folder);
    if (!S_ISREG(st.st_mode))
        return Refused(RegularFile::Refusal::NotRegular);
    if (st.st_size < 0 || static_cast<std::size_t>(st.st_size) > maxBytes)
        return Refused(RegularFile::Refusal::TooLarge);
    // One byte more than the size told, to notice a file that grows while it is read.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t have = 0;
    for (;;) {
        // Full only when the file outgrew the size told: with a size of 0 the buffer goes 1, 2, 4
        // bytes and on, up to maxBytes + 1. That last byte tells a file of exactly maxBytes from a
        // longer one, and keeps read() from being asked for 0 bytes, which would look like the
        // end.
        if (have == bytes.size()) {
            if (have > maxBytes)
                return Refused(RegularFile::Refusal::TooLarge);
            bytes.resize(std::min(2 * have, maxBytes + 1));
        }
        const ssize_t got = ::read(fd.Get(), bytes.data() + have, bytes.size() - have);
        if (got > 0)
            have += static_cast<std::size_t>(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return Refused(RegularFile::Refusal::Unreadable, errno);
    }
    bytes.resize(have);
    bytes.shrink_to_fit();
    return {RegularFile::Refusal::None, 0, std::move(bytes)};
}
