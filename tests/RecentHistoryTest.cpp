/*
 * Checks ReadRecentHistory, which gives the last readings of a history CSV as pairs of UTC seconds
 * and value, oldest first. The fixture writes raw bytes to one path in a temporary folder and
 * reads them back through a LocalInstants made anew for each read. The lines carry local time
 * without a zone, so a test that expects readings first puts a ZoneFor object in place. The inputs
 * run from a few typed lines to a made file of 100000, and on to names that are no regular file.
 */
#include "cycle/RecentHistory.h"
#include "util/HistoryFileMaker.h"
#include "util/ZoneFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QTemporaryDir>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Readings = std::vector<std::pair<int64_t, float>>;

class RecentHistory : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before Read opens it, and opening truncates what the last case wrote.
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_;
    }
    static Readings Read(const std::string& path, std::size_t count) {
        LocalInstants instants;
        Readings found;
        for (const PastReading& reading : ReadRecentHistory(path, count, instants))
            found.emplace_back(reading.Instant, reading.Value);
        return found;
    }

    QTemporaryDir dir_;
    // Declared after dir_, since members are initialised in declaration order and this one asks
    // dir_ for its path.
    const std::string path_ = dir_.filePath("KORVELIN.csv").toStdString();
};

// 05.03.2009 09:07:03 UTC.
constexpr int64_t March5 = 1236244023;

TEST_F(RecentHistory, GivesTheLastReadingsInTheirOrderPassingOverDamagedLines) {
    const ZoneFor utc("UTC0");
    const std::string tooLong = "05.03.2009, 09:07:09, 23.50" + std::string(80, ' ') + "\r\n";
    const struct {
        const char* Name;
        std::string Bytes;
        std::size_t Count;
        // 23.56 is expected as 23.5 and 23.62 as 23.6: the second decimal is cut off, not rounded.
        Readings Expected;
    } cases[] = {
        {"fewer lines than asked",
         "05.03.2009, 09:07:03, 23.50\r\n05.03.2009, 09:07:05, -0.50\r\n",
         5,
         {{March5, 23.5f}, {March5 + 2, -0.5f}}},
        {"only the last ones",
         "05.03.2009, 09:07:03, 23.50\r\n05.03.2009, 09:07:05, 23.56\r\n05.03.2009, 09:07:07, 23.62\r\n",
         2,
         {{March5 + 2, 23.5f}, {March5 + 4, 23.6f}}},
        {"damaged lines are not counted",
         "05.03.2009, 09:07:03, 20.00\r\n05.03.2009, 09:07:05, 21.00\r\n" + tooLong +
             "05.03.2009, 09:07:0x, 22.00\r\n32.03.2009, 09:07:11, 22.00\r\n\r\n05.03.2009, 09:07:13, 23.00",
         3,
         {{March5, 20.0f}, {March5 + 2, 21.0f}, {March5 + 10, 23.0f}}},
        {"a last line without its line break, lines ending in LF alone",
         "05.03.2009, 09:07:03, 20.00\n05.03.2009, 09:07:05, 21.00",
         5,
         {{March5, 20.0f}, {March5 + 2, 21.0f}}},
        {"a line too long at the file's start", tooLong + "05.03.2009, 09:07:05, 21.00\r\n", 5, {{March5 + 2, 21.0f}}},
        {"an empty file", "", 5, {}},
        {"nothing asked", "05.03.2009, 09:07:03, 20.00\r\n", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Read(Write(c.Bytes), c.Count), c.Expected) << c.Name;
}

// Read from the end, the lines still go through the zone's rules in the order written: the hour
// repeated when summer time ends is told apart only that way.
TEST_F(RecentHistory, PlacesTheLinesAcrossTheEndOfSummerTime) {
    const ZoneFor zone(Berlin);
    const std::string bytes =
        "25.10.2026, 01:30:00, 10.00\r\n25.10.2026, 02:50:00, 11.00\r\n"
        "25.10.2026, 02:10:00, 12.00\r\n25.10.2026, 03:00:00, 13.00\r\n";
    // In UTC these are 00:50, 01:10 and 02:00. The clock going back from 02:50 to 02:10 puts that
    // line in the second pass of the hour, 1200 seconds on.
    EXPECT_EQ(Read(Write(bytes), 3), (Readings{{1792889400, 11.0f}, {1792890600, 12.0f}, {1792893600, 13.0f}}));
}

TEST_F(RecentHistory, ReadsTheEndOfALongFileAcrossItsPieces) {
    const ZoneFor utc("UTC0");
    const int64_t first = 1735689600, step = 60;
    const uint64_t lines = 100000;  // about 2.9 MB
    ASSERT_TRUE(MakeHistoryFile(path_, first, step, lines));
    for (const std::size_t count : {std::size_t{1}, std::size_t{5000}, std::size_t{lines}, std::size_t{lines + 1}}) {
        SCOPED_TRACE(count);
        const Readings found = Read(path_, count);
        const std::size_t expected = std::min<std::size_t>(count, lines);
        ASSERT_EQ(found.size(), expected);
        for (std::size_t i = 0; i < expected; ++i)
            ASSERT_EQ(found[i].first, first + static_cast<int64_t>(lines - expected + i) * step) << i;
    }
}

TEST_F(RecentHistory, ReadsNothingButARegularFile) {
    EXPECT_EQ(Read(path_, 5), Readings{}) << "missing";
    EXPECT_EQ(Read(dir_.path().toStdString(), 5), Readings{}) << "a folder";
    // No writer opens this FIFO, so a plain blocking open for reading would hang here instead of
    // failing.
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    EXPECT_EQ(Read(path_, 5), Readings{}) << "a FIFO, without waiting for a writer";
}

}  // namespace
