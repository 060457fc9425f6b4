/*
 * Checks how readings from KORVELIN.csv come back on the chart when the form starts with
 * History=1. Each test writes the settings and the history lines, and sets the clock if it needs
 * another start time, before it calls Start(), since the restored points are there once that
 * returns. They are read through Earlier() and stand left of zero; this run's readings, brought by
 * Plug() and Tick(), go to form->Series1 from zero on. Both series share one limit on the number
 * of points.
 */
#include "chart/Chart.h"
#include "chart/FastLineSeries.h"
#include "util/FormFixture.h"
#include "util/ZoneFor.h"

#include <QImage>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<double, double>>;

// A null series gives no points, just as an empty one does, so a test that must tell the two apart
// compares the pointer itself.
Points PointsOf(const FastLineSeries* series) {
    Points points;
    for (int i = 0; series && i < series->Count(); ++i)
        points.emplace_back(series->X(i), series->Y(i));
    return points;
}

class HistoryChart : public FormTest {
protected:
    void WriteHistory(const std::string& bytes) {
        QFile file(workDir + "/KORVELIN.csv");
        // WriteOnly cuts the file to nothing first, so each case replaces the lines of the one
        // before. Without the Text flag the line ends reach the disk as given.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    const FastLineSeries* Earlier() const { return form->Chart->Earlier(); }
};

// The first case has six sound lines. The last five begin at 09:02:03, and dropping 09:07:13, ten
// seconds after the start, leaves four: 09:00:03 does not move up. 09:02:03 is five minutes before
// 09:07:03, hence -300, and 22.06 is charted as 22.0, cut to tenths.
TEST_F(HistoryChart, TheLastSeriesCountReadingsStandAtTheirDistanceInSecondsBeforeTheStart) {
    const struct {
        const char* Name;
        const char* Zone;
        LocalTime Start;
        std::string Lines;
        Points Expected;
    } cases[] = {
        {"damaged lines passed over, one stamped after the start left out",
         "UTC0",
         {2009, 3, 5, 9, 7, 3},
         "05.03.2009, 09:00:03, 19.00\r\n05.03.2009, 09:02:03, 20.50\r\n05.03.2009, 09:02:3, 25.00\r\n"
         "05.03.2009, 09:03:03, 21.00\r\n05.03.2009, 09:04:03, -0.50\r\n05.03.2009, 09:06:33, 22.06\r\n"
         "05.03.2009, 09:07:13, 23.00\r\n",
         {{-300, 20.5}, {-240, 21.0}, {-180, -0.5}, {-30, 22.0}}},
        // 02:50 is summer time, 02:10 the repeated hour's second pass, an hour and twenty minutes on.
        {"across the end of summer time",
         Berlin,
         {2026, 10, 25, 3, 0, 30},
         "25.10.2026, 01:40:00, 10.00\r\n25.10.2026, 02:20:00, 11.00\r\n25.10.2026, 02:50:00, 12.00\r\n"
         "25.10.2026, 02:10:00, 13.00\r\n25.10.2026, 02:59:30, 14.00\r\n",
         {{-8430, 10.0}, {-6030, 11.0}, {-4230, 12.0}, {-3030, 13.0}, {-60, 14.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The zone is set before Start(), since the stamps are local times. In Berlin the second
        // 02:10 is 50 minutes 30 seconds before 03:00:30, so -3030; the first 02:50 is 70 minutes
        // 30 seconds before it, so -4230.
        const ZoneFor zone(c.Zone);
        clock.Now = c.Start;
        WriteSettings("[VIEW]\r\nHistory=1\r\n");
        WriteHistory(c.Lines);
        Start();
        ASSERT_NE(Earlier(), nullptr);
        EXPECT_EQ(PointsOf(Earlier()), c.Expected);
        EXPECT_EQ(form->Series1->Count(), 0);
        // In view, and read out as the newest point while this run has none.
        EXPECT_EQ(form->Chart->xAxis->range().lower, c.Expected.front().first);
        EXPECT_EQ(form->Chart->NewestPoint(), QStringLiteral("последняя точка: %1 с, %2°C")
                                                  .arg(c.Expected.back().first)
                                                  .arg(c.Expected.back().second, 0, 'f', 1));
        // The form goes before the next case changes the zone, the clock and the files.
        form.reset();
    }
}

TEST_F(HistoryChart, NothingIsRestoredWithoutTheKeyOrWithoutReadingsInTheFile) {
    const std::string twoLines = "05.03.2009, 09:06:03, 20.00\r\n05.03.2009, 09:06:33, 21.00\r\n";
    const struct {
        const char* Name;
        const char* Settings;
        std::optional<std::string> History;
    } cases[] = {
        {"no settings", "", twoLines},
        {"History=0", "[VIEW]\r\nHistory=0\r\n", twoLines},
        {"History=2", "[VIEW]\r\nHistory=2\r\n", twoLines},
        {"the key in another section", "[TIMERS]\r\nHistory=1\r\n", twoLines},
        {"no history file", "[VIEW]\r\nHistory=1\r\n", std::nullopt},
        {"an empty history file", "[VIEW]\r\nHistory=1\r\n", ""},
        {"only damaged lines", "[VIEW]\r\nHistory=1\r\n", "05.03.2009, 09:06:03\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // One case has no file at all, so the one left by the case before must go.
        QFile::remove(workDir + "/KORVELIN.csv");
        WriteSettings(c.Settings);
        if (c.History)
            WriteHistory(*c.History);
        Start();
        EXPECT_EQ(Earlier(), nullptr);
        EXPECT_EQ(form->Chart->NewestPoint(), QStringLiteral("нет точек"));
        Plug("a");
        Tick();
        EXPECT_EQ(PointsOf(form->Series1), (Points{{0, 23.5}}));
        EXPECT_EQ(Earlier(), nullptr);
        form.reset();
    }
}

// The first reading comes ten seconds after the start: the earlier line stands before it, and the
// chart holds SeriesCount points in all, the earlier ones going first.
TEST_F(HistoryChart, ThisRunsReadingsStartAtZeroAndPushTheEarlierOnesOutFirst) {
    const ZoneFor zone("UTC0");
    WriteSettings("[VIEW]\r\nHistory=1\r\n");
    WriteHistory(
        "05.03.2009, 09:06:53, 20.00\r\n05.03.2009, 09:06:55, 20.50\r\n05.03.2009, 09:06:57, 21.00\r\n"
        "05.03.2009, 09:06:59, 21.50\r\n05.03.2009, 09:07:01, 22.00\r\n");
    Start();
    EXPECT_EQ(PointsOf(Earlier()), (Points{{-10, 20.0}, {-8, 20.5}, {-6, 21.0}, {-4, 21.5}, {-2, 22.0}}));
    // Zero moves from the start, 09:07:03, to the first reading, at 09:07:13, so 09:06:55 goes
    // from -8 to -18. That reading is also the sixth point and pushes out 09:06:53.
    clock.Now.Second += 10;
    Plug("a");
    const struct {
        Points Earlier, Now;
    } afterEachReading[] = {
        {{{-18, 20.5}, {-16, 21.0}, {-14, 21.5}, {-12, 22.0}}, {{0, 23.5}}},
        {{{-16, 21.0}, {-14, 21.5}, {-12, 22.0}}, {{0, 23.5}, {2, 23.5}}},
        {{{-14, 21.5}, {-12, 22.0}}, {{0, 23.5}, {2, 23.5}, {4, 23.5}}},
        {{{-12, 22.0}}, {{0, 23.5}, {2, 23.5}, {4, 23.5}, {6, 23.5}}},
        {{}, {{0, 23.5}, {2, 23.5}, {4, 23.5}, {6, 23.5}, {8, 23.5}}},
        {{}, {{2, 23.5}, {4, 23.5}, {6, 23.5}, {8, 23.5}, {10, 23.5}}},
    };
    // Five points stay in all: 4 + 1, 3 + 2, down to 0 + 5. With the earlier ones gone, the sixth
    // reading pushes out this run's own point at 0.
    for (const auto& expected : afterEachReading) {
        Tick();
        EXPECT_EQ(PointsOf(Earlier()), expected.Earlier);
        EXPECT_EQ(PointsOf(form->Series1), expected.Now);
    }
    EXPECT_EQ(form->Chart->NewestPoint(), QStringLiteral("последняя точка: 10 с, 23.5°C"));
}

// Pixels of exactly this colour in one column of the plot area (the title above is blue too).
int RowsOf(const QImage& picture, const QRect& area, int column, QColor colour) {
    int rows = 0;
    for (int row = area.top(); row <= area.bottom(); ++row)
        rows += picture.pixel(column, row) == colour.rgb();
    return rows;
}

TEST_F(HistoryChart, TheEarlierLineIsALighterBlueAndTheAxesHoldBothLines) {
    const ZoneFor zone("UTC0");
    // With the limit at 10 all four points stay, two from the file and two from this run.
    WriteSettings("[VIEW]\r\nHistory=1\r\nSeriesCount=10\r\n");
    WriteHistory("05.03.2009, 09:05:03, 30.00\r\n05.03.2009, 09:06:03, 30.00\r\n");
    Start();
    Plug("a");
    Tick();
    Tick();
    form->resize(400, 300);
    form->show();
    form->TemperatureChartClick(form.get());
    form->Chart->replot(QCustomPlot::rpImmediateRefresh);

    EXPECT_EQ(form->Chart->xAxis->range(), QCPRange(-120, 2));
    EXPECT_LT(form->Chart->yAxis->range().lower, 23.5);
    EXPECT_GT(form->Chart->yAxis->range().upper, 30.0);
    const QImage picture = form->Chart->grab().toImage();
    const QRect area = form->Chart->axisRect()->rect();
    const QColor lighter = Earlier()->pen().color();
    EXPECT_EQ(lighter.hue(), QColor(Qt::blue).hue());
    EXPECT_LT(lighter.saturation(), 255);
    EXPECT_EQ(Earlier()->pen().width(), 2);
    // Both lines are level, so a column crossing one between its points meets as many rows as the
    // pen is wide, 2. -90 lies between -120 and -60, and 1 between 0 and 2.
    const int earlierColumn = qRound(form->Chart->xAxis->coordToPixel(-90));
    const int nowColumn = qRound(form->Chart->xAxis->coordToPixel(1));
    EXPECT_EQ(RowsOf(picture, area, earlierColumn, lighter), 2);
    EXPECT_EQ(RowsOf(picture, area, earlierColumn, Qt::blue), 0);
    EXPECT_EQ(RowsOf(picture, area, nowColumn, Qt::blue), 2);
}

}  // namespace
