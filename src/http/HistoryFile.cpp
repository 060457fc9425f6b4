#include "http/HistoryFile.h"

#include "http/ExtremesThinner.h"
#include "os/HistoryLine.h"
#include "os/LocalInstants.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

namespace {

// A line the program writes is 29 bytes; anything much longer is no line of it.
constexpr size_t LongestLine = 64;
constexpr size_t Piece = 1 << 16;

class LineReader {
public:
    LineReader(int64_t since, FileHistory& history)
        : since_(since),
          history_(history),
          thinner_(0, FileHistory::MinuteSeconds, [&history](const HistoryPoint& point) {
              history.Points.push_back({static_cast<uint32_t>(point.Time), point.Value});
          }) {}

    // A line without its LF.
    void Line(std::string_view line) {
        const std::optional<HistoryLine> parsed = ParseHistoryLine(line);
        const std::optional<int64_t> instant = parsed ? instants_.Next(parsed->Stamp) : std::nullopt;
        if (!instant || *instant < 0 || *instant > std::numeric_limits<uint32_t>::max()) {
            ++history_.Skipped;
            return;
        }
        if (*instant < since_)
            return;
        ++history_.Lines;
        thinner_.Add({*instant, parsed->Value});
    }

    void Finish() { thinner_.Finish(); }

private:
    int64_t since_;
    FileHistory& history_;
    LocalInstants instants_;
    ExtremesThinner thinner_;
};

// The instant of the first whole line from the offset on, within a few lines; nothing when none there
// holds a reading.
std::optional<int64_t> InstantAt(const OpenedHistoryFile& file, uint64_t offset) {
    char bytes[4 * LongestLine];
    const ssize_t got = ::pread(file.File.Get(), bytes, sizeof bytes, static_cast<off_t>(offset));
    if (got <= 0)
        return std::nullopt;
    const std::string_view text(bytes, static_cast<size_t>(got));
    size_t start = offset == 0 ? 0 : text.find('\n');
    if (start == std::string_view::npos)
        return std::nullopt;
    start += offset == 0 ? 0 : 1;
    for (size_t end; (end = text.find('\n', start)) != std::string_view::npos; start = end + 1)
        if (const std::optional<HistoryLine> line = ParseHistoryLine(text.substr(start, end - start)))
            return LocalInstants().Next(line->Stamp);
    return std::nullopt;
}

// Where the lines from `since` on begin, found by halving the file on its stamps, so years of lines
// before the kept days are not read: the lines come in time order, and a day's margin covers the
// zone's changes and a clock set a little back. Where no line can be read the search stops, and more
// is read.
uint64_t StartOffset(const OpenedHistoryFile& file, int64_t since) {
    uint64_t low = 0, high = file.Size;  // every line before low is older than the margin
    while (high - low > Piece) {
        const uint64_t middle = low + (high - low) / 2;
        const std::optional<int64_t> instant = InstantAt(file, middle);
        if (!instant)
            break;
        (*instant < since - 86400 ? low : high) = middle;
    }
    return low;
}

}  // namespace

OpenedHistoryFile OpenHistoryFile(const std::string& path) {
    // Not blocking: a FIFO put in the file's place would hold the start up until a writer came.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return {std::move(file), static_cast<uint64_t>(status.st_size)};
}

FileHistory ReadHistoryFile(const OpenedHistoryFile& file, int64_t since, std::stop_token stop) {
    FileHistory history;
    if (!file.File)
        return history;
    LineReader reader(since, history);
    std::string buffer(Piece + LongestLine, '\0');
    size_t held = 0;  // bytes of the line in progress at the buffer's start
    uint64_t offset = StartOffset(file, since);
    bool overlong = offset > 0;  // the line in progress is passed over: too long, or begun before offset
    while (offset < file.Size && !stop.stop_requested()) {
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(Piece, file.Size - offset));
        const ssize_t got = ::pread(file.File.Get(), buffer.data() + held, wanted, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        offset += static_cast<uint64_t>(got);
        const char* const end = buffer.data() + held + got;
        const char* start = buffer.data();
        for (const char* newline; (newline = static_cast<const char*>(std::memchr(start, '\n', end - start)));
             start = newline + 1) {
            if (overlong)
                overlong = false;
            else
                reader.Line({start, static_cast<size_t>(newline - start)});
        }
        held = static_cast<size_t>(end - start);
        if (overlong || held > LongestLine) {
            if (!overlong)
                ++history.Skipped;
            overlong = true;
            held = 0;
        } else {
            std::memmove(buffer.data(), start, held);
        }
    }
    // The last line may lack its line break.
    if (held > 0 && !overlong)
        reader.Line({buffer.data(), held});
    reader.Finish();
    // A clock set back wrote lines out of order; they are shown where their times put them.
    const auto earlier = [](const FilePoint& a, const FilePoint& b) { return a.Time < b.Time; };
    if (!std::is_sorted(history.Points.begin(), history.Points.end(), earlier))
        std::stable_sort(history.Points.begin(), history.Points.end(), earlier);
    return history;
}
