#include "http/HistoryFile.h"

#include "http/ExtremesThinner.h"
#include "http/HistoryLine.h"
#include "os/LocalInstants.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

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
    size_t held = 0;        // bytes of the line in progress at the buffer's start
    bool overlong = false;  // the line in progress is too long and is being passed over
    uint64_t offset = 0;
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
