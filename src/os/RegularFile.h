#pragma once

#include <cstddef>
#include <string>

// A file read whole, or why it was not: only a regular file of at most the given size is read, so
// a FIFO, a device or a file that is something else entirely (a log, a sparse file) never holds the
// reader up or fills its memory.
struct RegularFile {
    enum class Refusal { None, Missing, Unreadable, Folder, NotRegular, TooLarge };
    Refusal Why = Refusal::None;
    int Error = 0;      // the system's reason with Missing and Unreadable
    std::string Bytes;  // empty unless read
};

// A file that grows past the size while it is read is refused as well; one that fails to read
// midway gives no bytes at all. Memory for the file may run out (std::bad_alloc).
RegularFile ReadRegularFile(const std::string& fileName, std::size_t maxBytes);
