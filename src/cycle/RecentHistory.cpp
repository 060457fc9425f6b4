#include "cycle/RecentHistory.h"

#include "os/FileDescriptor.h"
#include "os/HistoryLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// A line the program writes is 29 bytes; anything much longer is no line of it.
constexpr std::size_t LongestLine = 64;
constexpr std::size_t Piece = 1 << 16;

// Newest first, at most `count`.
class NewestLines {
public:
    explicit NewestLines(std::size_t count) : count_(count) {}

    bool Full() const { return lines_.size() >= count_; }
    void Line(std::string_view line) {
        const std::optional<HistoryLine> parsed = ParseHistoryLine(line);
        if (parsed && LocalInstants::Exists(parsed->Stamp))
            lines_.push_back(*parsed);
    }
    const std::vector<HistoryLine>& Lines() const { return lines_; }

private:
    std::size_t count_;
    std::vector<HistoryLine> lines_;
};

void ReadBackwards(int fd, uint64_t size, NewestLines& newest) {
    // The line in progress, begun in a piece not read yet, is kept at the buffer's start.
    std::string buffer(Piece + LongestLine, '\0');
    std::size_t held = 0;
    bool overlong = false;  // the line in progress is passed over
    uint64_t offset = size;
    while (offset > 0 && !newest.Full()) {
        const auto wanted = static_cast<std::size_t>(std::min<uint64_t>(Piece, offset));
        std::memmove(buffer.data() + wanted, buffer.data(), held);
        ssize_t got;
        while ((got = ::pread(fd, buffer.data(), wanted, static_cast<off_t>(offset - wanted))) < 0 && errno == EINTR) {
        }
        if (got != static_cast<ssize_t>(wanted))
            return;
        offset -= wanted;
        const char* const start = buffer.data();
        const char* end = start + wanted + held;
        for (const char* newline;
             !newest.Full() && (newline = static_cast<const char*>(memrchr(start, '\n', end - start))); end = newline) {
            if (overlong)
                overlong = false;
            else
                newest.Line({newline + 1, static_cast<std::size_t>(end - newline - 1)});
        }
        if (newest.Full())
            return;
        held = static_cast<std::size_t>(end - start);
        if (overlong || held > LongestLine) {
            overlong = true;
            held = 0;
        }
    }
    if (!overlong)
        newest.Line({buffer.data(), held});
}

}  // namespace

std::vector<PastReading> ReadRecentHistory(const std::string& path, std::size_t count, LocalInstants& instants) {
    // Not blocking: a FIFO put in the file's place would hold the start up until a writer came.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (count == 0 || !file || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    NewestLines newest(count);
    ReadBackwards(file.Get(), static_cast<uint64_t>(status.st_size), newest);
    std::vector<PastReading> readings;
    readings.reserve(newest.Lines().size());
    for (auto line = newest.Lines().rbegin(); line != newest.Lines().rend(); ++line)
        readings.push_back({*instants.Next(line->Stamp), line->Value});
    return readings;
}
