#include "chart/Chart.h"
#include "chart/ChartColumnReducer.h"
#include "chart/ChartPointRing.h"
#include "chart/FastLineSeries.h"
#include "util/FormFixture.h"
#include "widgets/GradientLabel.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>
#include <map>
#include <random>

// Ranges show as numbers in failure messages.
static void PrintTo(const QCPRange& range, std::ostream* out) {
    *out << '[' << range.lower << ", " << range.upper << ']';
}

namespace {

using ChartPoints = FormTest;

std::vector<double> XsOf(const FastLineSeries& series) {
    std::vector<double> xs;
    for (int i = 0; i < series.Count(); ++i)
        xs.push_back(series.X(i));
    return xs;
}

TEST_F(ChartPoints, XStartsAtZeroAndStepsByWholeSecondsOfTheIntervalKeepingAtMostSeriesCount) {
    struct Case {
        const char* Name;
        int32_t GetTempMs, SeriesCount, Readings;
        std::vector<double> Xs;
    };
    const Case cases[] = {
        {"first reading", 2000, 5, 1, {0}},
        {"second reading", 2000, 5, 2, {0, 2}},
        {"five readings fill the series", 2000, 5, 5, {0, 2, 4, 6, 8}},
        {"the sixth pushes out the oldest", 2000, 5, 6, {2, 4, 6, 8, 10}},
        {"sliding on", 2000, 5, 9, {8, 10, 12, 14, 16}},
        {"the step is cut to whole seconds", 3999, 5, 7, {6, 9, 12, 15, 18}},
        {"a larger series count", 5000, 7, 9, {10, 15, 20, 25, 30, 35, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        form->Cycle.GetTempMs = c.GetTempMs;
        form->SeriesCount = c.SeriesCount;
        for (int reading = 0; reading < c.Readings; ++reading)
            form->AddChartPoint(20.0f + 0.1f * static_cast<float>(reading));
        EXPECT_EQ(XsOf(*form->Series1), c.Xs);
        EXPECT_EQ(form->Series1->LastX(), c.Xs.back());
        EXPECT_EQ(form->Series1->Y(form->Series1->Count() - 1),
                  double(20.0f + 0.1f * static_cast<float>(c.Readings - 1)));
        form.reset();
    }
}

TEST_F(ChartPoints, XKeepsGrowingAcrossRemovalAbsentSensorAndReattach) {
    Start();
    Plug("a");
    Tick();
    Tick();
    hid->Find("a")->Report = {0, 1, 0xFF, 0, 0x55, 0xAA};
    Tick();
    Unplug("a");
    Plug("a");
    Tick();
    EXPECT_EQ(XsOf(*form->Series1), (std::vector<double>{0, 2, 4}));
}

// A chart shown on the offscreen screen, laid out, holding a rising and falling line.
class ChartView : public ::testing::Test {
protected:
    ChartView() {
        chart.resize(400, 300);
        chart.show();
        for (int i = 0; i <= 100; ++i) {
            const double y = static_cast<float>(20 + 5 * std::sin(i / 10.0));  // readings are floats
            series->AddXY(2.0 * i, y);
            low = std::min(low, y);
            high = std::max(high, y);
        }
        Lay();
    }

    void Lay() { chart.replot(QCustomPlot::rpImmediateRefresh); }
    QRect Area() const { return chart.axisRect()->rect(); }
    QPoint At(double across, double down) const {
        return Area().topLeft() + QPoint(qRound(across * Area().width()), qRound(down * Area().height()));
    }
    // Where a value is drawn, as a fraction of the plot height from the top (the plot runs from
    // one pixel above its rectangle's top row to its bottom row).
    double HeightOf(double value) const {
        return (chart.yAxis->coordToPixel(value) - (Area().bottom() - Area().height())) / Area().height();
    }

    void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
        QTest::mousePress(&chart, button, {}, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, chart.mapToGlobal(at), Qt::NoButton, button, {});
            QApplication::sendEvent(&chart, &move);
        }
        QTest::mouseRelease(&chart, button, {}, to);
        Lay();
    }

    Chart chart;
    FastLineSeries* series = chart.Series1();
    double low = 100, high = -100;
};

using ChartScale = ChartView;

TEST_F(ChartScale, PointsSpanTheWidthAndTwoToNinetyEightPercentOfTheHeightWithTicksOnlyThere) {
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 200));
    EXPECT_NEAR(HeightOf(high), 0.02, 1e-9);
    EXPECT_NEAR(HeightOf(low), 0.98, 1e-9);
    ASSERT_FALSE(chart.yAxis->tickVector().isEmpty());
    for (double tick : chart.yAxis->tickVector()) {
        EXPECT_GE(tick, low);
        EXPECT_LE(tick, high);
    }
}

TEST_F(ChartScale, AxesFollowEveryPointAddedOrDropped) {
    series->AddXY(202, 40);
    EXPECT_EQ(chart.xAxis->range().upper, 202);
    EXPECT_NEAR(HeightOf(40), 0.02, 1e-9);
    while (series->X(0) < 150)
        series->DeleteFirst();
    EXPECT_EQ(chart.xAxis->range().lower, 150);
}

TEST_F(ChartScale, ASinglePointOrAFlatLineGetsAxesAroundIt) {
    series->Clear();
    series->AddXY(0, 21.5);
    EXPECT_EQ(chart.xAxis->range().center(), 0);
    EXPECT_GT(chart.xAxis->range().size(), 0);
    EXPECT_NEAR(chart.yAxis->range().center(), 21.5, 1e-9);
    series->AddXY(2, 21.5);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 2));
    EXPECT_GT(chart.yAxis->range().size(), 0);
}

TEST(ChartLayout, ThePlotKeepsFivePercentFreeAndOnlyTheLabelsTheirRoom) {
    struct Case {
        int Width, Height, RightFree;
    };
    for (const Case& c : {Case{900, 600, 45}, Case{270, 190, 14}}) {
        SCOPED_TRACE(c.Width);
        Chart chart;
        chart.resize(c.Width, c.Height);
        chart.show();
        chart.Series1()->AddXY(0, 20);
        chart.Series1()->AddXY(2, 25);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        const QRect area = chart.axisRect()->rect();
        EXPECT_EQ(c.Width - (area.left() + area.width()), c.RightFree);
        // Between the title and the plot only the layout's spacing, under the plot only the labels.
        const QMargins own = chart.axisRect()->margins();
        EXPECT_EQ(own.top(), 0);
        EXPECT_EQ(own.right(), 0);
        EXPECT_LT(own.bottom(), 25);
    }
}

// The first and last columns that a text's letters cover in a picture, above the given row.
std::pair<int, int> BlueInk(const QImage& picture, int rows) {
    int first = picture.width(), last = -1;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < picture.width(); ++column) {
            const QColor pixel = picture.pixelColor(column, row);
            if (pixel.blue() > 2 * std::max(pixel.red(), pixel.green()) + 40) {
                first = std::min(first, column);
                last = std::max(last, column);
            }
        }
    return {first, last};
}

// How wide, in the screen's pixels, the line's letters are when nothing cuts them.
int WholeInkWidth(const QString& line, const QFont& font, qreal scale) {
    QImage picture(QSize(1000, 60) * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(Qt::blue);
    painter.drawText(QRect(0, 0, 1000, 60), Qt::AlignCenter | Qt::TextDontClip, line);
    painter.end();
    const auto [first, last] = BlueInk(picture, picture.height());
    return last - first;
}

// Also run at QT_SCALE_FACTOR 1.5 and 2 (see CMakeLists.txt): the title must fit in the screen's
// pixels, where text is not quite as many times wider.
TEST(ChartLayout, TheTitleLineIsNeverCutAndKeepsItsSizeWhereItFits) {
    struct Case {
        int Width;
        QString Line;
        bool UsualSize;
    };
    const QString positive = QStringLiteral("Текущая температура 23.50°C");
    const QString longest = QStringLiteral("Текущая температура -100.93°C");
    for (const Case& c : {Case{262, positive, true}, Case{262, longest, false}, Case{600, longest, true}}) {
        SCOPED_TRACE(QString("%1 at %2").arg(c.Line).arg(c.Width).toStdString());
        Chart chart;
        chart.resize(c.Width, 163);
        chart.show();
        chart.SetTitleLine(c.Line);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        const QImage picture = chart.grab().toImage();
        const qreal scale = picture.devicePixelRatio();
        const auto [first, last] = BlueInk(picture, qRound(chart.axisRect()->top() * scale));
        // (Anti-aliasing at another offset may colour a column more or less at either end.)
        EXPECT_NEAR(last - first, WholeInkWidth(c.Line, chart.TitleFont(), scale), 2 * scale);
        EXPECT_EQ(chart.TitleFont().pixelSize() == 16, c.UsualSize);
    }
}

using PlacedLabels = std::vector<std::pair<QString, QRectF>>;

// Each label in the rectangle its text takes in the axis's font, centred on its tick.
PlacedLabels Placed(const QCPAxis& axis, const QVector<double>& ticks, const QVector<QString>& texts) {
    const QFontMetricsF metrics(axis.tickLabelFont());
    PlacedLabels labels;
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        QRectF rect = metrics.boundingRect(texts[i]);
        rect.moveCenter({axis.coordToPixel(ticks[i]), 0});
        labels.emplace_back(texts[i], rect);
    }
    return labels;
}

// The labels of readable steps of about five ticks, whatever room they take, where the axis would
// draw them.
PlacedLabels UnmeasuredLabels(const QCPAxis& axis) {
    QCPAxisTicker ticker;
    QVector<double> ticks, shownTicks;
    QVector<QString> texts, shownTexts;
    ticker.generate(axis.range(), axis.parentPlot()->locale(), QLatin1Char('g'), 10, ticks, nullptr, &texts);
    for (qsizetype i = 0; i < ticks.size(); ++i)
        if (axis.range().contains(ticks[i])) {
            shownTicks.append(ticks[i]);
            shownTexts.append(texts[i]);
        }
    return Placed(axis, shownTicks, shownTexts);
}

// The narrowest room between neighbours, in pixels; unlimited for one label.
double NarrowestGap(const PlacedLabels& labels) {
    double gap = INT_MAX;
    for (size_t i = 1; i < labels.size(); ++i)
        gap = std::min(gap, labels[i].second.left() - labels[i - 1].second.right());
    return gap;
}

std::string Joined(const PlacedLabels& labels) {
    QStringList texts;
    for (const auto& [text, rect] : labels)
        texts.append(text);
    return texts.join(QLatin1Char('|')).toStdString();
}

// Seconds far before this start (the readings before a pause) are long negative numbers.
TEST(ChartTimeAxis, NeighbouringLabelsStayASpaceApartAndLabelsThatFitStayAsTheyWere) {
    const QCPRange ranges[] = {{0, 60}, {-3600, 40}, {-86400, 100}, {0, 1e6}, {-3000.5, -2999.75}};
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)};
    int keptAsTheyWere = 0, changed = 0;
    for (const QLocale& locale : locales)
        for (const QCPRange& range : ranges)
            for (int width : {262, 330, 400, 640, 900, 1920}) {
                SCOPED_TRACE(QStringLiteral("%1 from %2 to %3 at %4 pixels")
                                 .arg(locale.name())
                                 .arg(range.lower)
                                 .arg(range.upper)
                                 .arg(width)
                                 .toStdString());
                Chart chart;
                chart.setLocale(locale);
                chart.resize(width, 163);
                chart.show();
                chart.Series1()->AddXY(range.lower, 20);
                chart.Series1()->AddXY(range.upper, 25);
                chart.replot(QCustomPlot::rpImmediateRefresh);
                ASSERT_EQ(chart.xAxis->range(), range);
                const PlacedLabels drawn =
                    Placed(*chart.xAxis, chart.xAxis->tickVector(), chart.xAxis->tickVectorLabels());
                ASSERT_FALSE(drawn.empty());
                const double space = QFontMetricsF(chart.xAxis->tickLabelFont()).horizontalAdvance(QLatin1Char(' '));
                EXPECT_GE(NarrowestGap(drawn), space) << Joined(drawn);
                const PlacedLabels unmeasured = UnmeasuredLabels(*chart.xAxis);
                if (NarrowestGap(unmeasured) >= space) {
                    EXPECT_EQ(Joined(drawn), Joined(unmeasured));
                    ++keptAsTheyWere;
                } else {
                    ++changed;
                }
            }
    // Both kinds of case were met.
    EXPECT_GT(keptAsTheyWere, 0);
    EXPECT_GT(changed, 0);
}

// Counts the frames a chart draws.
class ChartFrames : public ::testing::Test {
protected:
    // Counted from the chart's making on: not even a first frame is drawn before it shows.
    ChartFrames() {
        QObject::connect(&chart, &QCustomPlot::afterReplot, [this] { ++frames; });
        chart.resize(400, 300);
        QApplication::processEvents();
    }
    void Reading(float value) {
        series->AddXY(series->Count() == 0 ? 0 : series->LastX() + 2, value);
        chart.SetTitleLine(QStringLiteral("Текущая температура %1°C").arg(value));
        QApplication::processEvents();
    }

    Chart chart;
    FastLineSeries* series = chart.Series1();
    int frames = 0;
};

TEST_F(ChartFrames, NoFrameWhileNotOnScreenOneWhenShownThenOnePerReading) {
    for (int i = 0; i < 10; ++i)
        Reading(20 + i);
    EXPECT_EQ(frames, 0);
    chart.show();
    QApplication::processEvents();
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 18));  // the axes followed meanwhile
    Reading(40);
    EXPECT_EQ(frames, 2);

    chart.hide();
    Reading(41);
    EXPECT_EQ(frames, 2);
    QWidget window;  // the chart in a window that is hidden, as in the tray
    chart.setParent(&window);
    chart.show();
    Reading(42);
    EXPECT_EQ(frames, 2);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(frames, 3);
    chart.setParent(nullptr);
}

using ChartDrawing = ChartView;

// Rows painted in the line's blue in one pixel column of the chart.
int BlueRowsAt(const QImage& picture, int column) {
    int rows = 0;
    for (int row = 0; row < picture.height(); ++row)
        rows += picture.pixel(column, row) == QColor(Qt::blue).rgb();
    return rows;
}

TEST_F(ChartDrawing, DrawsTheLineTwoPixelsWideInBlueAlsoWhenZoomedFarBetweenTwoPoints) {
    series->Clear();
    for (auto [x, y] : {std::pair{0.0, 20.0}, {10.0, 20.0}, {1e9, 30.0}})
        series->AddXY(x, y);
    Lay();
    const int flatColumn = qRound(chart.xAxis->coordToPixel(5));
    EXPECT_EQ(BlueRowsAt(chart.grab().toImage(), flatColumn), 2);

    chart.xAxis->setRange(5e8, 5e8 + 1);  // a view one second wide, half a billion seconds away
    chart.yAxis->setRange(24.5, 25.5);
    Lay();
    EXPECT_GE(BlueRowsAt(chart.grab().toImage(), Area().center().x()), 2);
}

// The rows painted in one colour in a pixel column of the plot area, frame included.
struct Rows {
    int Top = INT_MAX, Bottom = INT_MIN;
};

Rows RowsIn(const QImage& picture, const QRect& area, int column, QColor colour) {
    Rows rows;
    for (int row = area.top(); row <= area.bottom(); ++row)
        if (picture.pixel(column, row) == colour.rgb()) {
            rows.Top = std::min(rows.Top, row);
            rows.Bottom = std::max(rows.Bottom, row);
        }
    return rows;
}

// A run's last thirty readings two seconds apart, from 20 to 23, a day before this run's first: a
// day or more on the axis puts them all into one pixel column, which the lighter line paints
// from the lowest to the highest, be it the plot's first column (the frame's), its last or one
// inside: its rows' centres reach to within a pixel of both values (a tick on the frame may hide
// the pen's outermost row there).
TEST(ChartEarlierLine, ReadingsInOnePixelColumnPaintItFromTheirLowestToTheirHighest) {
    constexpr double DayBefore = -86400;
    std::vector<ChartPoint> lastReadings;
    for (int i = 0; i < 30; ++i)
        lastReadings.push_back({DayBefore - 58 + 2 * i, static_cast<float>(20 + 3.0 * i / 29)});
    std::vector<ChartPoint> dayBeforeThem{{2 * DayBefore, 21.5}};
    dayBeforeThem.insert(dayBeforeThem.end(), lastReadings.begin(), lastReadings.end());
    const struct {
        const char* Name;
        int Width;
        std::vector<ChartPoint> Earlier;
        bool ThisRun;         // readings at 0 to 60 s
        double PixelsInside;  // the axis widened to the left by this much
    } cases[] = {
        {"the first column, at the window's first size", 262, lastReadings, true, 0},
        {"the first column, wide", 900, lastReadings, true, 0},
        {"a little inside the frame", 262, lastReadings, true, 3},
        {"a little inside the frame, wide", 900, lastReadings, true, 3},
        {"the last column, before this run's first reading", 262, dayBeforeThem, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Chart chart;
        chart.resize(c.Width, 200);
        chart.show();
        chart.ShowEarlier(c.Earlier);
        for (int second = 0; c.ThisRun && second <= 60; second += 2)
            chart.Series1()->AddXY(second, 21.5f);
        chart.replot(QCustomPlot::rpImmediateRefresh);
        const QRect area = chart.axisRect()->rect();
        const QCPRange keys = chart.xAxis->range();
        chart.xAxis->setRange(keys.lower - c.PixelsInside * keys.size() / area.width(), keys.upper);
        chart.replot(QCustomPlot::rpImmediateRefresh);

        const QImage picture = chart.grab().toImage();
        // The pixel column whose pen reaches from half a pixel before the first reading to over a pixel
        // after it; at the right end, the frame's.
        const int column = std::min(qRound(chart.xAxis->coordToPixel(lastReadings.front().X)), area.right());
        const Rows rows = RowsIn(picture, area, column, chart.Earlier()->pen().color());
        EXPECT_LE(rows.Top + 0.5, chart.yAxis->coordToPixel(23) + 1) << "column " << column;
        EXPECT_GE(rows.Bottom + 0.5, chart.yAxis->coordToPixel(20) - 1) << "column " << column;
    }
}

using ChartMouse = ChartView;

TEST_F(ChartMouse, LeftDragTowardsLowerRightZoomsAnyOtherDirectionRestoresShortDragsDoNothing) {
    const QCPRange autoKeys = chart.xAxis->range(), autoValues = chart.yAxis->range();
    enum class Then { ZoomedToRectangle, Restored, Unchanged };
    struct Case {
        const char* Name;
        double FromAcross, FromDown, ToAcross, ToDown;
        Then Expected;
    };
    const Case cases[] = {
        {"towards lower right", 0.3, 0.3, 0.5, 0.6, Then::ZoomedToRectangle},
        {"towards upper left", 0.6, 0.6, 0.2, 0.2, Then::Restored},
        {"towards lower left", 0.6, 0.2, 0.2, 0.6, Then::Restored},
        {"towards upper right", 0.2, 0.6, 0.6, 0.2, Then::Restored},
        {"straight right", 0.2, 0.5, 0.6, 0.5, Then::Restored},
        {"short, towards lower right", 0.3, 0.3, 0.31, 0.31, Then::Unchanged},
        {"short, towards upper left", 0.3, 0.3, 0.29, 0.29, Then::Unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Drag(Qt::LeftButton, At(0.1, 0.1), At(0.9, 0.9));
        const QCPRange zoomedKeys = chart.xAxis->range(), zoomedValues = chart.yAxis->range();
        const QPoint from = At(c.FromAcross, c.FromDown), to = At(c.ToAcross, c.ToDown);
        const double left = chart.xAxis->pixelToCoord(from.x()), right = chart.xAxis->pixelToCoord(to.x());
        const double top = chart.yAxis->pixelToCoord(from.y()), bottom = chart.yAxis->pixelToCoord(to.y());

        Drag(Qt::LeftButton, from, to);

        switch (c.Expected) {
        case Then::ZoomedToRectangle:
            EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, left);
            EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, right);
            EXPECT_NEAR(HeightOf(top), 0.02, 1e-9);
            EXPECT_NEAR(HeightOf(bottom), 0.98, 1e-9);
            break;
        case Then::Restored:
            EXPECT_EQ(chart.xAxis->range(), autoKeys);
            EXPECT_EQ(chart.yAxis->range(), autoValues);
            break;
        case Then::Unchanged:
            EXPECT_EQ(chart.xAxis->range(), zoomedKeys);
            EXPECT_EQ(chart.yAxis->range(), zoomedValues);
            break;
        }
    }
}

TEST_F(ChartMouse, AfterAZoomNewPointsLeaveTheAxesAloneUntilTheZoomIsUndone) {
    Drag(Qt::LeftButton, At(0.2, 0.2), At(0.7, 0.7));
    const QCPRange zoomedKeys = chart.xAxis->range(), zoomedValues = chart.yAxis->range();
    series->AddXY(202, 40);
    series->DeleteFirst();
    EXPECT_EQ(chart.xAxis->range(), zoomedKeys);
    EXPECT_EQ(chart.yAxis->range(), zoomedValues);

    Drag(Qt::LeftButton, At(0.7, 0.7), At(0.2, 0.2));
    EXPECT_EQ(chart.xAxis->range(), QCPRange(2, 202));
    EXPECT_NEAR(HeightOf(40), 0.02, 1e-9);
}

TEST_F(ChartMouse, ReadingsDuringALeftDragLeaveTheAxesSoTheZoomLandsOnTheRectangleShown) {
    const QPoint from = At(0.2, 0.2), to = At(0.6, 0.6);
    const double left = chart.xAxis->pixelToCoord(from.x()), right = chart.xAxis->pixelToCoord(to.x());
    const QCPRange keys = chart.xAxis->range();
    QTest::mousePress(&chart, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, chart.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&chart, &move);
    series->AddXY(202, 40);
    series->DeleteFirst();
    EXPECT_EQ(chart.xAxis->range(), keys);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, to);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, left);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, right);

    Drag(Qt::LeftButton, At(0.7, 0.7), At(0.2, 0.2));  // following again
    QTest::mousePress(&chart, Qt::LeftButton, {}, At(0.5, 0.5));
    series->AddXY(204, 41);
    EXPECT_EQ(chart.xAxis->range().upper, 202);
    QTest::mouseRelease(&chart, Qt::LeftButton, {}, At(0.5, 0.5));  // a click: the axes catch up
    EXPECT_EQ(chart.xAxis->range().upper, 204);
}

TEST_F(ChartMouse, RightDragMovesTheLineUpAndDownWithThePointerAndHoldsTheAxes) {
    const QCPRange keys = chart.xAxis->range();
    const QPoint from = At(0.5, 0.5);
    const double valueUnderPointer = chart.yAxis->pixelToCoord(from.y());

    Drag(Qt::RightButton, from, from + QPoint(-60, 40));

    EXPECT_EQ(chart.xAxis->range(), keys);
    EXPECT_NEAR(chart.yAxis->pixelToCoord(from.y() + 40), valueUnderPointer, 1e-9);
    const QCPRange scrolled = chart.yAxis->range();
    series->AddXY(202, 40);
    EXPECT_EQ(chart.xAxis->range(), keys);
    EXPECT_EQ(chart.yAxis->range(), scrolled);
}

TEST_F(ChartMouse, SidewaysRightDragChangesNothingAndTheAxesKeepFollowing) {
    const QCPRange keys = chart.xAxis->range(), values = chart.yAxis->range();
    Drag(Qt::RightButton, At(0.2, 0.5), At(0.8, 0.5));
    EXPECT_EQ(chart.xAxis->range(), keys);
    EXPECT_EQ(chart.yAxis->range(), values);
    series->AddXY(202, 40);
    EXPECT_EQ(chart.xAxis->range().upper, 202);
}

TEST_F(ChartMouse, AnotherButtonDuringADragIsIgnoredAndALostReleaseEndsTheDrag) {
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint at) {
        QMouseEvent event(type, at, chart.mapToGlobal(at), button, held, {});
        QApplication::sendEvent(&chart, &event);
    };
    const QPoint from = At(0.2, 0.2), to = At(0.6, 0.6);
    const double left = chart.xAxis->pixelToCoord(from.x()), right = chart.xAxis->pixelToCoord(to.x());
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, At(0.9, 0.9));  // its release is lost
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton, At(0.4, 0.1));
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton | Qt::RightButton, At(0.4, 0.3));
    send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton, At(0.4, 0.3));
    send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, left);
    EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, right);
}

using ChartDoubleClick = FormTest;

TEST_F(ChartDoubleClick, SwitchesTheViewAndLeavesTheAxesAlone) {
    Start();
    form->show();
    form->TemperatureChartClick(form.get());
    for (int reading = 0; reading < 50; ++reading)
        form->AddChartPoint(20.0f + static_cast<float>(reading % 7));
    form->Chart->replot(QCustomPlot::rpImmediateRefresh);
    const QCPRange keys = form->Chart->xAxis->range(), values = form->Chart->yAxis->range();
    const QPoint at = form->Chart->axisRect()->rect().center();

    QTest::mousePress(form->Chart, Qt::LeftButton, {}, at);
    QTest::mouseRelease(form->Chart, Qt::LeftButton, {}, at);
    QTest::mousePress(form->Chart, Qt::LeftButton, {}, at);
    QTest::mouseDClick(form->Chart, Qt::LeftButton, {}, at);
    QTest::mouseRelease(form->Chart, Qt::LeftButton, {}, at);

    EXPECT_TRUE(form->Temperature->isVisible());
    EXPECT_FALSE(form->Chart->isVisible());
    EXPECT_EQ(form->Chart->xAxis->range(), keys);
    EXPECT_EQ(form->Chart->yAxis->range(), values);
}

TEST(ChartSeries, HoldsPointsInOrderAndKnowsTheirValueRangeThroughGrowthSlidingAndShrinking) {
    Chart chart;
    FastLineSeries& series = *chart.Series1();
    std::deque<std::pair<double, double>> expected;
    std::mt19937 random(7);
    double x = -3000;
    const auto check = [&] {
        ASSERT_EQ(series.Count(), static_cast<int>(expected.size()));
        bool found = true;
        const QCPRange values = series.getValueRange(found);
        ASSERT_EQ(found, !expected.empty());
        if (expected.empty())
            return;
        const auto [low, high] =
            std::minmax_element(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.second < b.second; });
        EXPECT_EQ(values, QCPRange(low->second, high->second));
        EXPECT_EQ(series.LastX(), expected.back().first);
        const std::size_t probe = random() % expected.size();
        EXPECT_EQ(series.X(static_cast<int>(probe)), expected[probe].first);
        EXPECT_EQ(series.Y(static_cast<int>(probe)), expected[probe].second);
    };
    const auto add = [&](float y) {
        x += 1 + random() % 3;
        series.AddXY(x, y);
        expected.emplace_back(x, y);
    };
    const auto drop = [&] {
        series.DeleteFirst();
        expected.pop_front();
    };
    std::uniform_real_distribution<double> noise(-50, 50);

    for (int i = 0; i < 2500; ++i) {
        add(noise(random));
        if (i % 7 == 0)
            check();
    }
    for (int i = 0; i < 6000; ++i) {  // rising, then falling: the oldest point is the bound to lose
        add(i < 3000 ? i : 6000 - i);
        drop();
        if (i % 5 == 0)
            check();
    }
    for (int i = 0; i < 4000; ++i) {
        if (i % 3 == 0)
            add(noise(random));
        else
            drop();
        if (i % 5 == 0)
            check();
    }
    while (!expected.empty()) {
        drop();
        check();
    }
    series.DeleteFirst();
    check();
    for (int i = 0; i < 1500; ++i)
        add(noise(random));
    check();
    series.Clear();
    expected.clear();
    check();
}

TEST(ChartSeries, KeepsEveryXExactlyWhetherTheyComeAStepApartOrNot) {
    struct Case {
        const char* Name;
        double First;
        std::vector<double> Steps;  // repeated in turn
    };
    const Case cases[] = {
        {"whole seconds", 0, {2}},
        {"a large step from far away", 1e15, {4999}},
        {"a step that is no binary fraction", 0.3, {0.1}},
        {"one longer step now and then", 0, {2, 2, 2, 2, 2, 2, 2, 3}},
        {"negative, then growing steps", -5000, {1, 2, 3, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Chart chart;
        FastLineSeries& series = *chart.Series1();
        std::vector<double> xs{c.First};
        for (int i = 1; i < 5000; ++i)
            xs.push_back(xs.back() + c.Steps[i % c.Steps.size()]);
        for (double x : xs)
            series.AddXY(x, 20);
        for (int dropped = 0; dropped < 1500; ++dropped)
            series.DeleteFirst();
        xs.erase(xs.begin(), xs.begin() + 1500);
        EXPECT_EQ(XsOf(series), xs);
    }
}

TEST(ChartSeries, RangesLimitedToASignOrAKeyRangeCountOnlyThosePoints) {
    Chart chart;
    FastLineSeries& series = *chart.Series1();
    const std::pair<double, double> points[] = {{-4, 3}, {-2, -5}, {0, 7}, {1, -1}, {3, 2}, {6, -8}};
    for (auto [x, y] : points)
        series.AddXY(x, y);
    bool found = false;
    EXPECT_EQ(series.getKeyRange(found, QCP::sdPositive), QCPRange(1, 6));
    EXPECT_EQ(series.getKeyRange(found, QCP::sdNegative), QCPRange(-4, -2));
    EXPECT_EQ(series.getValueRange(found, QCP::sdPositive), QCPRange(2, 7));
    EXPECT_EQ(series.getValueRange(found, QCP::sdNegative), QCPRange(-8, -1));
    EXPECT_EQ(series.getValueRange(found, QCP::sdBoth, QCPRange(-2, 3)), QCPRange(-5, 7));
    EXPECT_TRUE(found);
    series.getValueRange(found, QCP::sdBoth, QCPRange(4, 5));
    EXPECT_FALSE(found);
}

TEST(ChartSeries, SelectTestMeasuresThePixelDistanceToTheLine) {
    Chart chart;
    chart.resize(400, 300);
    chart.show();
    FastLineSeries& series = *chart.Series1();
    for (auto [x, y] : {std::pair{0, 5}, {5, 5}, {10, 5}, {12, 0}})
        series.AddXY(x, y);
    chart.replot(QCustomPlot::rpImmediateRefresh);
    const QPointF onLine = series.coordsToPixels(4, 5);
    EXPECT_NEAR(series.selectTest(onLine, false), 0, 1e-9);
    EXPECT_NEAR(series.selectTest(onLine + QPointF(0, 10), false), 10, 1e-9);
    EXPECT_EQ(series.selectTest(onLine, true), -1);  // the line cannot be selected
}

TEST(ChartColumns, KeepFirstLastHighestAndLowestOfEveryColumnWhetherXsComeAStepApartOrNot) {
    std::mt19937 random(3);
    for (int run = 0; run < 60; ++run) {
        SCOPED_TRACE(run);
        const bool stepped = run % 2 == 0;
        const int count = 1 + static_cast<int>(random() % 3000);
        ChartPointRing ring;
        std::vector<ChartPoint> points;
        double x = 0;
        for (int i = 0; i < count; ++i) {
            x += stepped ? 0.25 : (random() % 4) * 0.25;  // several points per column, some columns empty
            points.push_back({x, static_cast<int>(random() % 21) - 10.0});  // ties are common
            ring.PushBack(points.back());
        }
        const PixelMap horizontal{47 / std::max(x, 1.0), 0.5};
        const PixelMap vertical{-3.0, 32};

        std::vector<ChartColumn> reduced;
        ChartColumnReducer reducer(horizontal, vertical, reduced);
        for (std::size_t at = 0; at < points.size(); at += 100)  // in pieces, as a frame may start anywhere
            ring.ForEachRun(
                at, std::min(at + 100, points.size()),
                [&](const ChartBlock& block, std::size_t first, std::size_t last) { reducer.Add(block, first, last); });
        reducer.Finish();

        std::map<double, std::vector<QPointF>> columns;
        for (const ChartPoint& point : points) {
            const QPointF pixel(horizontal(point.X), vertical(point.Y));
            columns[std::floor(pixel.x())].push_back(pixel);
        }
        ASSERT_EQ(reduced.size(), columns.size());
        auto column = reduced.begin();
        for (const auto& [index, inColumn] : columns) {
            const auto byHeight = [](QPointF a, QPointF b) { return a.y() < b.y(); };
            EXPECT_EQ(column->Index, index);
            EXPECT_EQ(column->First, inColumn.front());
            EXPECT_EQ(column->Last, inColumn.back());
            EXPECT_EQ(column->Top, std::min_element(inColumn.begin(), inColumn.end(), byHeight)->y());
            EXPECT_EQ(column->Bottom, std::max_element(inColumn.begin(), inColumn.end(), byHeight)->y());
            ++column;
        }
    }
}

// The chart drawn by the series, beside the same points joined segment by segment with the same
// two-pixel pen, on a white chart without grid lines.
class ChartFaithfulness : public ::testing::Test {
protected:
    ChartFaithfulness() {
        chart.resize(400, 300);
        chart.setBackground(Qt::white);
        chart.xAxis->grid()->setVisible(false);
        chart.yAxis->grid()->setVisible(false);
        chart.show();
    }

    struct Extent {
        int Top = 1, Bottom = 0;  // none while Bottom < Top
        bool Empty() const { return Bottom < Top; }
    };

    // The rows painted in the line's blue in each column strictly inside the plot's frame.
    std::vector<Extent> Extents(const QImage& picture) const {
        const QRect inside = chart.axisRect()->rect().adjusted(1, 1, -1, -1);
        std::vector<Extent> extents;
        for (int column = inside.left(); column <= inside.right(); ++column) {
            Extent extent;
            for (int row = inside.top(); row <= inside.bottom(); ++row)
                if (picture.pixel(column, row) == QColor(Qt::blue).rgb()) {
                    extent.Top = extent.Empty() ? row : extent.Top;
                    extent.Bottom = row;
                }
            extents.push_back(extent);
        }
        return extents;
    }

    QImage Reduced() {
        chart.replot(QCustomPlot::rpImmediateRefresh);
        return chart.toPixmap().toImage();
    }

    QImage Full() {
        series->setVisible(false);
        QImage picture = chart.toPixmap().toImage();
        series->setVisible(true);
        QPainter painter(&picture);
        painter.setClipRect(chart.axisRect()->rect());
        painter.setPen(QPen(Qt::blue, 2));
        for (int i = 1; i < series->Count(); ++i)
            painter.drawLine(QLineF(series->coordsToPixels(series->X(i - 1), series->Y(i - 1)),
                                    series->coordsToPixels(series->X(i), series->Y(i))));
        return picture;
    }

    // What one picture paints in a column lies within a pixel of what the other paints in the same
    // column or one beside it; applied both ways, each also reaches as high and as low as the other.
    // (The raster engine rounds positions to a 64th of a pixel, so a point just over a pixel away
    // from a column's centre may still touch it: one column of leeway.)
    static void ExpectWithin(const std::vector<Extent>& these, const std::vector<Extent>& others, const char* what) {
        for (std::size_t column = 0; column < these.size(); ++column) {
            if (these[column].Empty())
                continue;
            Extent near{INT_MAX, INT_MIN};
            for (std::size_t at = column > 0 ? column - 1 : 0; at <= std::min(column + 1, others.size() - 1); ++at) {
                if (others[at].Empty())
                    continue;
                near.Top = std::min(near.Top, others[at].Top);
                near.Bottom = std::max(near.Bottom, others[at].Bottom);
            }
            EXPECT_FALSE(near.Empty()) << what << " paints column " << column << " alone";
            EXPECT_GE(these[column].Top, near.Top - 1) << what << " column " << column;
            EXPECT_LE(these[column].Bottom, near.Bottom + 1) << what << " column " << column;
        }
    }

    Chart chart;
    FastLineSeries* series = chart.Series1();
};

TEST_F(ChartFaithfulness, EveryColumnReachesTheHeightsOfTheFullLine) {
    struct Case {
        const char* Name;
        std::vector<ChartPoint> Points;
        QCPRange Keys, Values;  // a zoom, where not empty
    };
    std::mt19937 random(11);
    const auto walk = [&](int count, bool stepped) {
        std::vector<ChartPoint> points;
        double x = 0, y = 20;
        for (int i = 0; i < count; ++i) {
            x += stepped ? 2 : 1 + random() % 5;
            y += (static_cast<int>(random() % 21) - 10) / 10.0;
            points.push_back({x, static_cast<float>(y)});
        }
        return points;
    };
    const auto spiked = [] {
        std::vector<ChartPoint> points;
        for (int i = 0; i < 10000; ++i)
            points.push_back({2.0 * i, i == 0 ? 60.0 : i == 9999 ? -20.0 : 21.5 + (i % 7) / 10.0});
        return points;
    };
    const auto flat = [] {
        std::vector<ChartPoint> points;
        for (int i = 0; i < 5000; ++i)
            points.push_back({2.0 * i, 21.5});
        return points;
    };
    const std::vector<ChartPoint> walked = walk(100000, true);
    const Case cases[] = {
        {"a hundred thousand points, hundreds to a column", walked, {}, {}},
        {"zoomed in: a few points to a column, the line leaving the plot",
         walked,
         {walked[40000].X + 0.5, walked[40300].X - 0.5},
         {walked[40150].Y - 3, walked[40150].Y + 3}},
        {"zoomed between two points", walked, {walked[500].X + 0.3, walked[500].X + 1.7}, {}},
        {"Xs not a step apart", walk(30000, false), {}, {}},
        {"two points", {{0, 20}, {2, 25}}, {}, {}},
        {"three points", {{0, 20}, {2, 25}, {4, 18}}, {}, {}},
        {"five points", {{0, 20}, {2, 25}, {4, 18}, {6, 18}, {8, 30}}, {}, {}},
        {"spikes at both ends", spiked(), {}, {}},
        {"identical values", flat(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        series->Clear();
        for (const ChartPoint& point : c.Points)
            series->AddXY(point.X, static_cast<float>(point.Y));
        chart.replot(QCustomPlot::rpImmediateRefresh);
        if (c.Keys.size() > 0)
            chart.xAxis->setRange(c.Keys);
        if (c.Values.size() > 0)
            chart.yAxis->setRange(c.Values);
        const std::vector<Extent> reduced = Extents(Reduced()), full = Extents(Full());
        ASSERT_TRUE(std::any_of(full.begin(), full.end(), [](Extent e) { return !e.Empty(); }));
        ExpectWithin(reduced, full, "the reduced line");
        ExpectWithin(full, reduced, "the full line");
    }
}

}  // namespace
