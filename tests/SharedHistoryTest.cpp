/*
 * Checks the history of readings at three levels: the points a recorder keeps, the JSON pages
 * served from them, and the parsing of the number a client asks after. Points are numbered from 1
 * in the order they are added, and Point computes the reading for a number, so a helper can verify
 * a stored or answered point from its number alone. ExpectHolds does this for a history and
 * Answered for a JSON page.
 */
#include "http/ReadingJson.h"
#include "http/SharedHistory.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <string>

namespace {

// The tables are written in terms of the block size, so their rows stay on the block borders if
// that size changes.
constexpr uint64_t Block = SharedHistory::BlockPoints;

// The point read n-th: every one different from its neighbours in time and value.
HistoryPoint Point(uint64_t n) { return {static_cast<int64_t>(1236233223 + 2 * n), static_cast<float>(n % 1000) / 10}; }

// Both ends are included. A range whose end lies before its start adds nothing, which the rows
// with 0 points added rely on.
void AddPoints(HistoryRecorder& recorder, uint64_t from, uint64_t to) {
    for (uint64_t n = from; n <= to; ++n)
        recorder.Add(Point(n));
}

// Oldest to newest, every point the one read under its number.
void ExpectHolds(const SharedHistory& history, uint64_t oldest, uint64_t newest) {
    // These three checks come first because a failed ASSERT leaves the helper, which keeps the
    // loop from indexing points the history does not hold. An empty history has oldest 1 and
    // newest 0, so its size comes out as 0 and the loop does not run.
    ASSERT_EQ(history.Oldest(), oldest);
    ASSERT_EQ(history.Newest(), newest);
    ASSERT_EQ(history.Size(), newest + 1 - oldest);
    for (uint64_t n = oldest; n <= newest; ++n) {
        ASSERT_EQ(history[n].Time, Point(n).Time) << n;
        ASSERT_EQ(history[n].Value, Point(n).Value) << n;
    }
}

TEST(SharedHistory, KeepsTheLastLimitPointsAcrossBlockBorders) {
    const struct {
        uint64_t Limit, Added;
    } cases[] = {
        {5, 0},
        {5, 3},
        {5, 5},
        {5, 6},
        {5, Block + 2},
        {Block - 1, Block},
        {Block, Block},
        {Block, Block + 1},
        {Block + 1, 3 * Block},
        {2 * Block, 2 * Block + 1},
        {3 * Block + 5, 3 * Block + 5},
        {1, 2 * Block + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.Limit) + ", added " + std::to_string(c.Added));
        HistoryRecorder recorder(c.Limit);
        AddPoints(recorder, 1, c.Added);
        // With limit 5 and 6 points added, the oldest is 6 - 5 + 1 = 2 and the newest 6. Until the
        // limit is exceeded, the oldest stays 1.
        ExpectHolds(recorder.History(), c.Added > c.Limit ? c.Added - c.Limit + 1 : 1, c.Added);
    }
}

// Points offered to a recorder with limit 0 are not even counted: after ten of them the newest
// number is still 0, the same state as before the first reading.
TEST(SharedHistory, WithoutALimitNothingIsKept) {
    HistoryRecorder recorder(0);
    AddPoints(recorder, 1, 10);
    EXPECT_EQ(recorder.History().Size(), 0u);
    EXPECT_EQ(recorder.History().Newest(), 0u);
    EXPECT_EQ(recorder.History().Oldest(), 1u);
}

// A snapshot taken at any point keeps exactly what it held while later readings fill its block, add
// blocks and drop every one of its own points from the recorder.
TEST(SharedHistory, ASnapshotKeepsItsPointsAfterLaterReadings) {
    const struct {
        uint64_t Limit, TakenAfter;
    } cases[] = {
        {5, 1},
        {5, 7},
        {Block, Block - 1},
        {Block, Block},
        {Block, Block + 1},
        {Block + 1, 2 * Block},
        {3 * Block, 1},
        {3 * Block, 3 * Block + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.Limit) + ", taken after " + std::to_string(c.TakenAfter));
        HistoryRecorder recorder(c.Limit);
        AddPoints(recorder, 1, c.TakenAfter);
        const SharedHistory taken = recorder.History();
        // Enough readings to push out all the snapshot's points and go on past further block
        // borders. With limit 5, taken after 7, the recorder ends at 2 * Block + 15 and its oldest
        // point is 2 * Block + 11, well beyond 7.
        const uint64_t later = c.TakenAfter + c.Limit + 2 * Block + 3;
        AddPoints(recorder, c.TakenAfter + 1, later);
        ExpectHolds(taken, c.TakenAfter > c.Limit ? c.TakenAfter - c.Limit + 1 : 1, c.TakenAfter);
        // No case for a short history is needed here, as later is greater than the limit in every
        // row.
        ExpectHolds(recorder.History(), later - c.Limit + 1, later);
    }
}

// The table of expected pages fills these fields by position, so their order must not change
// without it.
struct Page {
    uint64_t First = 0;  // the number of the first point, 0 when there is none
    uint64_t Count = 0, Oldest = 0, Last = 0;
    bool More = false;
    bool operator==(const Page&) const = default;
};

// GoogleTest prints a mismatching page through this operator; without it a failure would show only
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const Page& p) {
    return out << "first " << p.First << ", " << p.Count << " points, oldest " << p.Oldest << ", last " << p.Last
               << (p.More ? ", more" : "");
}

// The answer read back, its points checked against the numbers it says they have.
Page Answered(const SharedHistory& history, uint64_t after) {
    CycleSnapshot s;
    s.History = history;
    const QByteArray json = HistoryJson(s, after);
    const QJsonObject answer = QJsonDocument::fromJson(json).object();
    // The keys come back from Qt sorted, so the list is in alphabetical order whatever the order
    // in the JSON. EXPECT is used because ASSERT cannot stand in a function that returns a value.
    EXPECT_EQ(answer.keys(), (QStringList{"last", "more", "oldest", "points"})) << json.left(200).toStdString();
    const QJsonArray points = answer[QStringLiteral("points")].toArray();
    Page page{0, static_cast<uint64_t>(points.size()), static_cast<uint64_t>(answer["oldest"].toInteger()),
              static_cast<uint64_t>(answer["last"].toInteger()), answer["more"].toBool()};
    // The answer does not name its first point, so the number is worked out from the end: last 7
    // with 3 points gives 5. An empty page keeps 0, since the same sum would give 8, a point that
    // does not exist.
    if (!points.isEmpty())
        page.First = page.Last + 1 - page.Count;
    for (qsizetype i = 0; i < points.size(); ++i) {
        const HistoryPoint expected = Point(page.First + i);
        const QJsonArray point = points[i].toArray();
        EXPECT_EQ(point[0].toInteger(), expected.Time) << "point " << page.First + i;
        // JSON numbers are read as double, so the value is brought back to float before the exact
        // comparison.
        EXPECT_EQ(static_cast<float>(point[1].toDouble()), expected.Value) << "point " << page.First + i;
    }
    return page;
}

TEST(HistoryJson, AnswersAtMostOnePageAfterThePointAskedFor) {
    constexpr uint64_t Most = HistoryAnswerPoints;
    // The block rows at the end hold only while a page takes at least 2 * Block points and fewer
    // than 3 * Block: one expects 2 * Block points in a single page, another expects more to
    // follow after point Block + Most out of 4 * Block. In the small rows, limit 5 with 7 added
    // keeps 3 to 7, so asking after 4 gives three points from 5, and asking after 7 gives none but
    // still reports 7 as the last.
    const struct {
        uint64_t Limit, Added, After;
        Page Expected;
    } cases[] = {
        {5, 0, 0, {0, 0, 1, 0, false}},
        {5, 0, 3, {0, 0, 1, 0, false}},
        {5, 3, 0, {1, 3, 1, 3, false}},
        {5, 7, 0, {3, 5, 3, 7, false}},
        {5, 7, 2, {3, 5, 3, 7, false}},
        {5, 7, 4, {5, 3, 3, 7, false}},
        {5, 7, 6, {7, 1, 3, 7, false}},
        {5, 7, 7, {0, 0, 3, 7, false}},
        // A number beyond the newest is another run's: this run's points from the oldest.
        {5, 7, 8, {3, 5, 3, 7, false}},
        {5, 7, 1000, {3, 5, 3, 7, false}},
        {300000, 305000, 0, {5001, Most, 5001, 5000 + Most, true}},
        {300000, 305000, 5000 + Most, {5001 + Most, Most, 5001, 5000 + 2 * Most, true}},
        {300000, 305000, 305000 - Most - 1, {305000 - Most, Most, 5001, 304999, true}},
        {300000, 305000, 305000 - Most, {305001 - Most, Most, 5001, 305000, false}},
        {300000, 305000, 305000 - Most + 1, {305002 - Most, Most - 1, 5001, 305000, false}},
        {300000, 305000, 304999, {305000, 1, 5001, 305000, false}},
        {300000, 305000, 305000, {0, 0, 5001, 305000, false}},
        {Most, Most, 0, {1, Most, 1, Most, false}},
        {Most + 1, Most + 1, 0, {1, Most, 1, Most, true}},
        // Pages that start and end at the borders of the blocks the points are kept in.
        {4 * Block, 4 * Block, Block - 1, {Block, Most, 1, Block - 1 + Most, true}},
        {4 * Block, 4 * Block, Block, {Block + 1, Most, 1, Block + Most, true}},
        {4 * Block, 4 * Block, 4 * Block - Most, {4 * Block - Most + 1, Most, 1, 4 * Block, false}},
        {2 * Block, 3 * Block + 1, Block, {Block + 2, 2 * Block, Block + 2, 3 * Block + 1, false}},
        {2 * Block, 3 * Block + 1, Block + 1, {Block + 2, 2 * Block, Block + 2, 3 * Block + 1, false}},
        {2 * Block, 3 * Block + 1, 2 * Block, {2 * Block + 1, Block + 1, Block + 2, 3 * Block + 1, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.Limit) + ", added " + std::to_string(c.Added) + ", after " +
                     std::to_string(c.After));
        HistoryRecorder recorder(c.Limit);
        AddPoints(recorder, 1, c.Added);
        EXPECT_EQ(Answered(recorder.History(), c.After), c.Expected);
    }
}

// A client that asks after the last point it got, while readings go on and push the oldest out, gets
// every point once, in order, and none that was dropped before it asked.
TEST(HistoryJson, PagingWhileReadingsGoOnMissesNothing) {
    const uint64_t limit = 25000;
    HistoryRecorder recorder(limit);
    AddPoints(recorder, 1, 30000);
    // Of the 30000 points the last 25000 are kept, so the first page has to start at 5001.
    uint64_t after = 0, added = 30000, expectedNext = 30000 - limit + 1;
    for (int page = 0; page < 8; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const Page p = Answered(recorder.History(), after);
        if (p.Count > 0) {
            // The page continues right after the previous one, unless that point has been dropped
            // meanwhile; then it starts at the oldest one left.
            EXPECT_EQ(p.First, std::max(expectedNext, p.Oldest));
            expectedNext = p.Last + 1;
        }
        EXPECT_EQ(p.More, p.Last < added);
        // An empty page reports the newest number as its last, so the client keeps its place when
        // it has caught up.
        after = p.Last;
        AddPoints(recorder, added + 1, added + 3000);
        added += 3000;
    }
    // By now 54000 points were added, and nine answers have to cover the 49000 from 5001 on. This
    // works only if a page can hold at least 5445 points.
    EXPECT_EQ(Answered(recorder.History(), after).Last, added);
}

TEST(HistoryAfter, TakesOnlyADecimalNumber) {
    // An absent number means from the start, while an empty one is refused. The largest uint64_t
    // is accepted and the next number is refused instead of wrapping to 0. The optional keeps a
    // valid 0 apart from a refusal.
    const struct {
        const char* Text;
        std::optional<uint64_t> After;
    } cases[] = {
        {nullptr, 0},
        {"0", 0},
        {"17", 17},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1e3", std::nullopt},
        {"12 ", std::nullopt},
        {" 12", std::nullopt},
        {"0x10", std::nullopt},
        {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HistoryAfter(c.Text), c.After) << (c.Text ? c.Text : "(absent)");
}

}  // namespace
