/*
 * Checks how a span of readings is answered as JSON from the history file and from this run's own
 * readings. RunFed gives each reading both to a short chart recorder and to a run archive; its
 * snapshot goes with a FileHistory through Answer(), which parses the text so that PointsOf() can
 * compare the points. ExtremesThinner is tested by itself through Thinned(), as the same rule,
 * lowest and highest per bucket, shows again in the run's minutes and in long spans.
 * HistorySpanOf(), which reads the two ends from text, comes last.
 */
#include "http/ExtremesThinner.h"
#include "http/HistorySpan.h"
#include "http/RunArchive.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int64_t, float>>;

Points Thinned(int64_t origin, int64_t width, const Points& in, Points* pending = nullptr) {
    Points out;
    ExtremesThinner thinner(origin, width, [&out](const HistoryPoint& p) { out.emplace_back(p.Time, p.Value); });
    for (const auto& [time, value] : in)
        thinner.Add({time, value});
    // Pending() is read before Finish(), while the last bucket is still open; Finish() then emits
    // that bucket, so out holds it too.
    if (pending)
        for (const HistoryPoint& p : thinner.Pending())
            pending->emplace_back(p.Time, p.Value);
    thinner.Finish();
    return out;
}

// Buckets are counted from the origin and round down on both sides of it. With origin 100 and
// width 60 they start at -80, -20 and 40, so -1 and 39 share one and 40 opens the next; rounding
// towards zero would put all three together and lose 39. Of equal extremes the earlier is kept,
// and a step back into an earlier bucket closes the current one, so points leave in the order they
// came.
TEST(ExtremesThinner, KeepsEachBucketsLowestAndHighestAtTheirTimesInOrder) {
    const struct {
        const char* Case;
        int64_t Origin, Width;
        Points In, Out;
    } cases[] = {
        {"peak then trough", 0, 60, {{0, 5}, {10, 9}, {20, 1}, {30, 5}}, {{10, 9}, {20, 1}}},
        {"trough then peak", 0, 60, {{0, 5}, {10, 1}, {20, 9}, {30, 5}}, {{10, 1}, {20, 9}}},
        {"the first is the lowest", 0, 60, {{0, 1}, {10, 5}, {20, 9}, {30, 5}}, {{0, 1}, {20, 9}}},
        {"the last is the highest", 0, 60, {{0, 5}, {10, 1}, {20, 7}, {59, 9}}, {{10, 1}, {59, 9}}},
        {"one value", 0, 60, {{0, 5}, {10, 5}, {20, 5}}, {{0, 5}}},
        {"equal extremes keep the first", 0, 60, {{0, 5}, {10, 9}, {20, 1}, {30, 9}, {40, 1}}, {{10, 9}, {20, 1}}},
        {"one point a bucket", 0, 60, {{0, 5}, {60, 6}, {150, 7}}, {{0, 5}, {60, 6}, {150, 7}}},
        {"buckets from the origin", 30, 60, {{0, 5}, {29, 6}, {30, 7}, {89, 8}}, {{0, 5}, {29, 6}, {30, 7}, {89, 8}}},
        {"before the origin", 100, 60, {{-30, 5}, {-1, 6}, {39, 7}, {40, 8}}, {{-30, 5}, {-1, 6}, {39, 7}, {40, 8}}},
        {"a clock set back starts a bucket",
         0,
         60,
         {{70, 5}, {80, 6}, {10, 1}, {20, 2}},
         {{70, 5}, {80, 6}, {10, 1}, {20, 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Thinned(c.Origin, c.Width, c.In), c.Out) << c.Case;
}

TEST(ExtremesThinner, TellsTheBucketInProgressAsItWouldEmitIt) {
    Points pending;
    // 60, 70, 80 and 90 fall in the open bucket, whose highest is 9 at 70 and lowest 1 at 80.
    // Asking for them must not emit them: each comes out just once at the end.
    const Points emitted = Thinned(0, 60, {{0, 5}, {60, 4}, {70, 9}, {80, 1}, {90, 3}}, &pending);
    EXPECT_EQ(pending, (Points{{70, 9}, {80, 1}}));
    EXPECT_EQ(emitted, (Points{{0, 5}, {70, 9}, {80, 1}}));
}

// A snapshot as monitoring makes it: every reading charted (the last `charted`) and kept for the run.
struct RunFed {
    explicit RunFed(size_t charted) : chart(charted), run(1 << 22) {}
    // Both get every reading, so a recent one is in the chart and in the run's minutes at once,
    // and the answer has to give it once.
    void Read(int64_t time, float value) {
        chart.Add({time, value});
        run.Add({time, value});
    }
    CycleSnapshot Snapshot() const {
        CycleSnapshot s;
        s.History = chart.History();
        s.Run = run.History();
        return s;
    }
    HistoryRecorder chart;
    RunArchive run;
};

FileHistory FileOf(const Points& points, uint64_t skipped = 0) {
    FileHistory file;
    for (const auto& [time, value] : points)
        file.Points.push_back({static_cast<uint32_t>(time), value});
    file.Skipped = skipped;
    return file;
}

// A null file stands for one still being read, and an end without a value leaves the span open on
// that side.
QJsonObject Answer(const CycleSnapshot& s, const FileHistory* file, std::optional<int64_t> from,
                   std::optional<int64_t> to) {
    return QJsonDocument::fromJson(HistorySpanJson(s, file, {from, to})).object();
}

Points PointsOf(const QJsonObject& answer) {
    Points points;
    // Each point is a pair of time and value. Going back from double to float gives the float that
    // was put in, so the tests can compare exactly.
    for (const QJsonValue& point : answer[QStringLiteral("points")].toArray())
        points.emplace_back(point[0].toInteger(), static_cast<float>(point[1].toDouble()));
    return points;
}

// The file holds what came before the start; the run's readings, charted or only kept, follow once
// each, however the three overlap.
TEST(HistorySpan, MergesTheFileAndThisRunWithEveryReadingOnce) {
    const FileHistory file = FileOf({{1000, 1}, {1060, 2}, {1120, 3}}, 2);
    RunFed fed(3);
    // Ten readings a minute apart: the first seven only in the run's minutes, the last three charted.
    for (int64_t i = 0; i < 10; ++i)
        fed.Read(1200 + 60 * i, static_cast<float>(10 + i));
    const QJsonObject all = Answer(fed.Snapshot(), &file, std::nullopt, std::nullopt);
    Points expected{{1000, 1}, {1060, 2}, {1120, 3}};
    for (int64_t i = 0; i < 10; ++i)
        expected.emplace_back(1200 + 60 * i, static_cast<float>(10 + i));
    EXPECT_EQ(PointsOf(all), expected);
    EXPECT_EQ(all[QStringLiteral("from")].toInteger(), 1000);
    EXPECT_EQ(all[QStringLiteral("to")].toInteger(), 1740);
    EXPECT_EQ(all[QStringLiteral("bucket")].toInteger(), 0);
    EXPECT_EQ(all[QStringLiteral("skipped")].toInteger(), 2);
    EXPECT_EQ(all[QStringLiteral("loading")].toBool(), false);

    // Both ends included.
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), &file, 1060, 1260)),
              (Points{{1060, 2}, {1120, 3}, {1200, 10}, {1260, 11}}));
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), &file, 1680, std::nullopt)), (Points{{1680, 18}, {1740, 19}}));
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), &file, std::nullopt, 1060)), (Points{{1000, 1}, {1060, 2}}));
}

TEST(HistorySpan, TakesNothingFromTheFileAfterTheRunsFirstReading) {
    // A clock set back before this run: the file's last lines lie after its first reading.
    const FileHistory file = FileOf({{1000, 1}, {1300, 2}, {1400, 3}});
    // The run begins at 1200, so the file's 1300 and 1400 are left out, though no reading of the
    // run has those times.
    RunFed fed(2);
    for (int64_t i = 0; i < 5; ++i)
        fed.Read(1200 + 60 * i, static_cast<float>(10 + i));
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), &file, std::nullopt, std::nullopt)),
              (Points{{1000, 1}, {1200, 10}, {1260, 11}, {1320, 12}, {1380, 13}, {1440, 14}}));
}

TEST(HistorySpan, ReadingsWithinAMinuteOutsideTheChartKeepTheirExtremes) {
    RunFed fed(2);
    const Points readings{{600, 5}, {602, 9}, {604, 1}, {606, 5}, {608, 6}, {610, 7}};
    for (const auto& [time, value] : readings)
        fed.Read(time, value);
    // All six lie in the minute from 600. Its extremes are 9 at 602 and 1 at 604, the chart adds
    // its last two, 608 and 610, and 600 and 606 are in neither.
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), nullptr, 0, 1000)), (Points{{602, 9}, {604, 1}, {608, 6}, {610, 7}}));
    fed.Read(660, 8);  // the minute over
    // The chart now holds 610 and 660, so 608, no extreme of its minute, drops out.
    EXPECT_EQ(PointsOf(Answer(fed.Snapshot(), nullptr, 0, 1000)), (Points{{602, 9}, {604, 1}, {610, 7}, {660, 8}}));
}

// With no readings and no ends asked for there is no time to give, so both are null; ends that
// were asked for come back as they are. A span that ends before it starts gives no points.
TEST(HistorySpan, TellsWhileTheFileIsReadAndWhenNothingIsThere) {
    const QJsonObject loading = Answer(CycleSnapshot{}, nullptr, std::nullopt, std::nullopt);
    EXPECT_EQ(loading[QStringLiteral("loading")].toBool(), true);
    EXPECT_TRUE(loading[QStringLiteral("from")].isNull());
    EXPECT_TRUE(loading[QStringLiteral("to")].isNull());
    EXPECT_TRUE(PointsOf(loading).empty());
    const FileHistory empty;
    const QJsonObject asked = Answer(CycleSnapshot{}, &empty, 5, 10);
    EXPECT_EQ(asked[QStringLiteral("from")].toInteger(), 5);
    EXPECT_EQ(asked[QStringLiteral("to")].toInteger(), 10);
    EXPECT_EQ(Answer(CycleSnapshot{}, &empty, 10, 5)[QStringLiteral("points")].toArray().size(), 0);
}

// A year at one reading every thirty seconds, a single hot and a single cold reading in it, asked
// whole: an answer the size of a day's, with both in it at their times.
TEST(HistorySpan, ThinsALongSpanToAFewThousandPointsKeepingEveryExtreme) {
    const int64_t first = 1767225600, step = 30, count = 365 * 2880;
    // These indices fall at steps 57 and 143 of the 200-step sawtooth, so neither replaces a top
    // (199) or a bottom (0).
    const int64_t hot = first + 123457 * step, cold = first + 876543 * step;
    FileHistory file;
    file.Points.reserve(count);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t time = first + i * step;
        const float value = time == hot ? 99.9f : time == cold ? -40.0f : static_cast<float>(i % 200) / 10;
        file.Points.push_back({static_cast<uint32_t>(time), value});
    }
    const QJsonObject answer = Answer(CycleSnapshot{}, &file, std::nullopt, std::nullopt);
    const Points points = PointsOf(answer);
    // Two a bucket, and the span's first and last reading.
    EXPECT_LE(points.size(), static_cast<size_t>(2 * SpanBuckets + 2));
    EXPECT_GE(points.size(), static_cast<size_t>(SpanBuckets));
    const int64_t bucket = answer[QStringLiteral("bucket")].toInteger();
    EXPECT_GT(bucket, 0);
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));
    EXPECT_NE(std::find(points.begin(), points.end(), std::pair<int64_t, float>{hot, 99.9f}), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), std::pair<int64_t, float>{cold, -40.0f}), points.end());
    // The span ends at its last reading, which its bucket's extremes lie before.
    EXPECT_EQ(points.front(), (std::pair<int64_t, float>{first, 0.0f}));
    EXPECT_EQ(points.back(), (std::pair<int64_t, float>{first + (count - 1) * step, 19.9f}));
    // Every bucket still reaches the sawtooth's top and bottom (the first reading is the first
    // bucket's bottom; the last, a top, comes beside its bucket's own).
    size_t tops = 0, bottoms = 0;
    for (const auto& point : std::span(points).first(points.size() - 1)) {
        tops += point.second == 19.9f || point.second == 99.9f;
        bottoms += point.second == 0.0f || point.second == -40.0f;
    }
    // Each bucket gives one highest and one lowest. The hot reading takes the place of its
    // bucket's top and the cold one of its bucket's bottom, so they are counted as such.
    EXPECT_EQ(tops, bottoms);
    EXPECT_GE(tops, static_cast<size_t>((count * step) / bucket));
    // A day of the same file comes whole.
    const QJsonObject day = Answer(CycleSnapshot{}, &file, first, first + 86399);
    // A day is 86400 / 30 = 2880 readings. Both ends are included, so the span stops at 86399;
    // ending it at 86400 would bring in one more.
    EXPECT_EQ(PointsOf(day).size(), 2880u);
    EXPECT_EQ(day[QStringLiteral("bucket")].toInteger(), 0);
}

TEST(HistorySpan, ReadsFromAndToAsSecondsOrRefusesThem) {
    const struct {
        const char *From, *To;
        // No outer value means the text is refused; an inner one without a value means that end
        // was not given, which is not the same as 0.
        std::optional<std::pair<std::optional<int64_t>, std::optional<int64_t>>> Span;
    } cases[] = {
        {"1236233223", "1236300000", std::pair{std::optional<int64_t>{1236233223}, std::optional<int64_t>{1236300000}}},
        {"1236233223", nullptr, std::pair{std::optional<int64_t>{1236233223}, std::optional<int64_t>{}}},
        {nullptr, "0", std::pair{std::optional<int64_t>{}, std::optional<int64_t>{0}}},
        {"", nullptr, std::nullopt},
        {"12x", nullptr, std::nullopt},
        {nullptr, " 12", std::nullopt},
        {"1.5", nullptr, std::nullopt},
        {"99999999999999999999999", nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<HistorySpan> span = HistorySpanOf(c.From, c.To);
        // A mismatch ends the test here, so c.Span is read below only when it holds a value.
        ASSERT_EQ(span.has_value(), c.Span.has_value()) << (c.From ? c.From : "-") << " " << (c.To ? c.To : "-");
        if (span) {
            EXPECT_EQ(std::pair(span->From, span->To), *c.Span);
        }
    }
}

}  // namespace
