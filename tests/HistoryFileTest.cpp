#include "http/HistoryFile.h"
#include "os/HistoryLine.h"
#include "os/LocalInstants.h"
#include "util/HistoryFileMaker.h"
#include "util/ZoneFor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(HistoryLine, ReadsTheProgramsLinesAndNothingElse) {
    const struct {
        std::string Line;
        std::optional<LocalTime> Stamp;
        float Value;
    } cases[] = {
        {"05.03.2009, 09:07:03, 23.50\r", LocalTime{2009, 3, 5, 9, 7, 3}, 23.5f},
        {"05.03.2009, 09:07:03, 23.50", LocalTime{2009, 3, 5, 9, 7, 3}, 23.5f},
        {"31.12.2026, 23:59:59, -0.50\r", LocalTime{2026, 12, 31, 23, 59, 59}, -0.5f},
        {"01.01.2027, 00:00:00, 125.94\r", LocalTime{2027, 1, 1, 0, 0, 0}, 125.9f},  // cut to tenths, as charted
        {"01.01.2027, 00:00:00, -55.06", LocalTime{2027, 1, 1, 0, 0, 0}, -55.0f},
        // No sixteenths are written "0"; a sensor's sixteenths beyond 15 as three or four digits.
        {"01.01.2027, 00:00:00, 24.0\r", LocalTime{2027, 1, 1, 0, 0, 0}, 24.0f},
        {"01.01.2027, 00:00:00, -0.0", LocalTime{2027, 1, 1, 0, 0, 0}, -0.0f},
        {"01.01.2027, 00:00:00, 23.100", LocalTime{2027, 1, 1, 0, 0, 0}, 24.0f},
        {"01.01.2027, 00:00:00, 255.1593", LocalTime{2027, 1, 1, 0, 0, 0}, 270.9f},
        {"01.01.2027, 00:00:00, 23.", std::nullopt, 0},
        {"01.01.2027, 00:00:00, 23.15930", std::nullopt, 0},
        {"01.01.2027, 00:00:00, 255.1594", std::nullopt, 0},  // beyond any report's bytes
        {"01.01.2027, 00:00:00, 256.00", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 23.50\xB0"
         "C\r",
         LocalTime{2009, 3, 5, 9, 7, 3}, 23.5f},  // a line of KORVELIN.dat
        {"05.03.2009, 09:07:03, 23.50\xC2\xB0"
         "C\r",
         std::nullopt, 0},  // the degree sign in UTF-8: not the program's
        {"", std::nullopt, 0},
        {"\r", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 23.50\r\r", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 23.5", std::nullopt, 0},  // one digit only when it is 0
        {"05.03.2009, 09:07:03, 23,50", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 1234.50", std::nullopt, 0},
        {"05.03.2009, 09:07:03, +23.50", std::nullopt, 0},
        {"05.03.2009, 09:07:03,23.50", std::nullopt, 0},
        {"05.03.2009 09:07:03, 23.50", std::nullopt, 0},
        {"5.03.2009, 09:07:03, 23.50", std::nullopt, 0},
        {"05.03.2009, 9:07:03, 23.50", std::nullopt, 0},
        {"05.03.2009, 09:07:033, 23.50", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 23.50 ", std::nullopt, 0},
        {"05.03.2009, 09:07:03, 23.50, 24.00", std::nullopt, 0},
        {"05.03.2009, 09:07:0", std::nullopt, 0},  // cut short by a power cut
        {std::string("05.03.2009, 09:07:03, 23.50\0", 28), std::nullopt, 0},
        {"\xEF\xBB\xBF"
         "05.03.2009, 09:07:03, 23.50\r",
         std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::optional<HistoryLine> line = ParseHistoryLine(c.Line);
        ASSERT_EQ(line.has_value(), c.Stamp.has_value()) << c.Line;
        if (!line)
            continue;
        const LocalTime& t = line->Stamp;
        EXPECT_EQ(
            (std::vector{t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second}),
            (std::vector{c.Stamp->Year, c.Stamp->Month, c.Stamp->Day, c.Stamp->Hour, c.Stamp->Minute, c.Stamp->Second}))
            << c.Line;
        EXPECT_EQ(line->Value, c.Value) << c.Line;
    }
}

// Lines in file order and the instants they stand for: summer time's end repeats an hour, which the
// order of the lines tells apart; its start skips one, which must not look like an hour of readings.
TEST(LocalInstants, PlacesEachLocalTimeUnderTheZonesRulesInForce) {
    const struct {
        const char* Zone;
        std::vector<LocalTime> Lines;
        std::vector<std::optional<int64_t>> Instants;
    } cases[] = {
        {"UTC0", {{2026, 4, 5, 12, 0, 0}}, {1775390400}},
        {Berlin, {{2026, 4, 5, 14, 0, 0}}, {1775390400}},
        // The hour from 02:00 comes twice: in summer time, then an hour later in winter time.
        {Berlin,
         {{2026, 10, 25, 1, 59, 58},
          {2026, 10, 25, 2, 59, 58},
          {2026, 10, 25, 2, 0, 0},
          {2026, 10, 25, 2, 30, 0},
          {2026, 10, 25, 3, 0, 0}},
         {1792886398, 1792889998, 1792890000, 1792891800, 1792893600}},
        // The program was not running in the first pass: the line is the first that could be.
        {Berlin, {{2026, 10, 25, 2, 30, 0}}, {1792891800 - 3600}},
        // A step back within the repeated hour is the change of time, forty minutes on, not a reading
        // from the past.
        {Berlin, {{2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 2, 10, 0}}, {1792888200, 1792890600}},
        // 01:59:58 winter time and 03:00:00 summer time are two seconds apart.
        {Berlin, {{2026, 3, 29, 1, 59, 58}, {2026, 3, 29, 3, 0, 0}}, {1774745998, 1774746000}},
        // A local time the clock skipped, written under another zone: placed as the hour before it was.
        {Berlin, {{2026, 3, 29, 2, 30, 0}}, {1774747800}},
        // Moscow's clocks went back for good in 2014, from four hours ahead of UTC to three.
        {"Europe/Moscow",
         {{2014, 10, 26, 1, 59, 59}, {2014, 10, 26, 1, 0, 0}, {2014, 10, 26, 2, 0, 0}},
         {1414274399, 1414274400, 1414278000}},
        {"UTC0",
         {{2026, 2, 29, 0, 0, 0},
          {2024, 2, 29, 0, 0, 0},
          {2026, 4, 31, 0, 0, 0},
          {2026, 13, 1, 0, 0, 0},
          {2026, 1, 1, 24, 0, 0},
          {2026, 1, 1, 0, 60, 0},
          {2026, 1, 0, 0, 0, 0}},
         {std::nullopt, 1709164800, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        const ZoneFor zone(c.Zone);
        LocalInstants instants;
        std::vector<std::optional<int64_t>> found;
        for (const LocalTime& line : c.Lines)
            found.push_back(instants.Next(line));
        EXPECT_EQ(found, c.Instants) << c.Zone << ", first line's hour " << c.Lines[0].Hour;
    }
}

class HistoryFileReading : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes) {
        const std::string path = dir_.filePath("KORVELIN.csv").toStdString();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static FileHistory Read(const std::string& path, int64_t since = 0) {
        return ReadHistoryFile(OpenHistoryFile(path), since);
    }
    static std::vector<std::pair<int64_t, float>> PointsOf(const FileHistory& history) {
        std::vector<std::pair<int64_t, float>> points;
        for (const FilePoint& point : history.Points)
            points.emplace_back(point.Time, point.Value);
        return points;
    }

    const ZoneFor utc_{"UTC0"};
    QTemporaryDir dir_;
};

TEST_F(HistoryFileReading, SkipsAndCountsDamagedLinesAndReadsTheRest) {
    const std::string longLine = "05.04.2026, 12:00:30, " + std::string(100000, '7') + "\r\n";
    const struct {
        const char* Case;
        std::string Bytes;
        std::vector<std::pair<int64_t, float>> Points;
        uint64_t Skipped;
    } cases[] = {
        {"good",
         "05.04.2026, 12:00:00, 21.50\r\n05.04.2026, 12:01:00, 22.00\r\n",
         {{1775390400, 21.5f}, {1775390460, 22.0f}},
         0},
        {"no final line break",
         "05.04.2026, 12:00:00, 21.50\r\n05.04.2026, 12:01:00, 22.00",
         {{1775390400, 21.5f}, {1775390460, 22.0f}},
         0},
        {"bare line feeds",
         "05.04.2026, 12:00:00, 21.50\n05.04.2026, 12:01:00, 22.00\n",
         {{1775390400, 21.5f}, {1775390460, 22.0f}},
         0},
        {"damaged between good ones",
         "05.04.2026, 12:00:00, 21.50\r\n\r\nrubbish\r\n05.04.2026, 12:00:3\r\n05.04.2026, 12:01:00, 22.00\r\n",
         {{1775390400, 21.5f}, {1775390460, 22.0f}},
         3},
        {"a line too long, over pieces of the read",
         "05.04.2026, 12:00:00, 21.50\r\n" + longLine + "05.04.2026, 12:01:00, 22.00\r\n",
         {{1775390400, 21.5f}, {1775390460, 22.0f}},
         1},
        {"a line too long at the end",
         "05.04.2026, 12:00:00, 21.50\r\n" + std::string(70000, 'x'),
         {{1775390400, 21.5f}},
         1},
        {"cut short at the end", "05.04.2026, 12:00:00, 21.50\r\n05.04.2026, 12:0", {{1775390400, 21.5f}}, 1},
        {"before 1970", "31.12.1969, 23:59:59, 21.50\r\n", {}, 1},
        {"empty", "", {}, 0},
    };
    for (const auto& c : cases) {
        const FileHistory history = Read(Write(c.Bytes));
        EXPECT_EQ(PointsOf(history), c.Points) << c.Case;
        EXPECT_EQ(history.Skipped, c.Skipped) << c.Case;
    }
}

TEST_F(HistoryFileReading, KeepsEachMinutesLowestAndHighestInTheirOrder) {
    const FileHistory history =
        Read(Write("05.04.2026, 12:00:00, 21.50\r\n"
                   "05.04.2026, 12:00:10, 25.00\r\n"
                   "05.04.2026, 12:00:20, 19.00\r\n"
                   "05.04.2026, 12:00:30, 22.00\r\n"
                   "05.04.2026, 12:01:00, 22.00\r\n"
                   "05.04.2026, 12:01:30, 22.00\r\n"));
    EXPECT_EQ(PointsOf(history),
              (std::vector<std::pair<int64_t, float>>{{1775390410, 25.0f}, {1775390420, 19.0f}, {1775390460, 22.0f}}));
    EXPECT_EQ(history.Lines, 6u);
}

TEST_F(HistoryFileReading, LeavesLinesOlderThanTheLimitAndWhatWasWrittenAfterTheOpen) {
    const std::string path = Write("05.04.2026, 11:00:00, 10.00\r\n05.04.2026, 12:00:00, 21.50\r\n");
    const OpenedHistoryFile opened = OpenHistoryFile(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "05.04.2026, 12:01:00, 22.00\r\n";
    const FileHistory history = ReadHistoryFile(opened, 1775390400);
    EXPECT_EQ(PointsOf(history), (std::vector<std::pair<int64_t, float>>{{1775390400, 21.5f}}));
    EXPECT_EQ(history.Skipped, 0u);
}

// Years of lines before the kept days are passed over, not read: a line damaged among them is
// never seen, and a damaged line among the kept ones is.
TEST_F(HistoryFileReading, ReadsOnlyTheKeptDaysOfALongFile) {
    const int64_t now = 1775390400, step = 600, lines = 900 * 86400 / step;
    const std::string path = dir_.filePath("KORVELIN.csv").toStdString();
    ASSERT_TRUE(MakeHistoryFile(path, now - 900 * 86400, step, lines));
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t middle = bytes.size() / 2, last = bytes.size() - 29 * 10;
    const std::string withDamage = "rubbish\r\n" + bytes.substr(0, middle) + "\r\nrubbish\r\n" +
                                   bytes.substr(middle, last - middle) + "rubbish\r\n" + bytes.substr(last);
    const FileHistory history = Read(Write(withDamage), now - FileHistory::KeptSeconds);
    EXPECT_EQ(history.Skipped, 1u);
    EXPECT_EQ(history.Lines, static_cast<uint64_t>(FileHistory::KeptSeconds / step));
    ASSERT_FALSE(history.Points.empty());
    EXPECT_EQ(history.Points.front().Time, now - FileHistory::KeptSeconds);
    EXPECT_EQ(history.Points.back().Time, now - step);
}

TEST_F(HistoryFileReading, OpensOnlyARegularFile) {
    EXPECT_FALSE(OpenHistoryFile(dir_.filePath("missing").toStdString()).File);
    EXPECT_FALSE(OpenHistoryFile(dir_.path().toStdString()).File);
    const std::string fifo = dir_.filePath("fifo").toStdString();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(OpenHistoryFile(fifo).File);
    EXPECT_TRUE(Read(fifo).Points.empty());
}

// A year at one line a minute, as the default settings write it, across both changes of summer time:
// every minute once, in order, with the day's extremes.
TEST_F(HistoryFileReading, ReadsAYearsFileWithEveryMinuteInOrder) {
    const ZoneFor berlin(Berlin);
    const int64_t first = 1767225600;  // 2026-01-01T00:00:00Z
    const uint64_t minutes = 365 * 1440;
    const std::string path = dir_.filePath("KORVELIN.csv").toStdString();
    ASSERT_TRUE(MakeHistoryFile(path, first, 60, minutes));
    const FileHistory history = Read(path);
    EXPECT_EQ(history.Skipped, 0u);
    EXPECT_EQ(history.Lines, minutes);
    ASSERT_EQ(history.Points.size(), minutes);
    for (uint64_t i = 0; i < minutes; ++i)
        ASSERT_EQ(history.Points[i].Time, first + static_cast<int64_t>(i) * 60) << i;
    float lowest = 100, highest = -100;
    for (const FilePoint& point : history.Points) {
        lowest = std::min(lowest, point.Value);
        highest = std::max(highest, point.Value);
    }
    EXPECT_EQ(lowest, -9.7f);
    EXPECT_EQ(highest, 30.2f);
}

}  // namespace
