#include "chart/Chart.h"
#include "chart/FastLineSeries.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int Points = 1'000'000;
constexpr int FrameWidth = 1920;
constexpr int FrameHeight = 1080;

// The k-th reading: two seconds apart, a slow swing with sensor noise, cut to tenths.
double TimeOf(int k) { return 2.0 * k; }
double TemperatureOf(int k) {
    const unsigned noise = (static_cast<unsigned>(k) * 2654435761u) >> 24;
    return std::floor((22 + 4 * std::sin(k / 20000.0) + noise / 256.0) * 10) / 10;
}

std::size_t HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

// What holding the points costs beyond the empty chart, per point, once the series slides.
void CountBytesPerPoint(benchmark::State& state, std::size_t emptyHeap) {
    state.counters["bytes_per_point"] = static_cast<double>(HeapInUse() - emptyHeap) / Points;
}

QLinearGradient Background() {
    QLinearGradient background(0, 1, 0, 0);
    background.setCoordinateMode(QGradient::ObjectMode);
    background.setColorAt(0, QColor(207, 150, 92));
    background.setColorAt(1, QColor(113, 185, 213));
    return background;
}

// The program's chart at full-HD size, drawn once while empty; shown unless told otherwise.
std::unique_ptr<Chart> FullHdChart(bool shown = true) {
    auto chart = std::make_unique<Chart>();
    chart->resize(FrameWidth, FrameHeight);
    if (shown)
        chart->show();
    QCoreApplication::processEvents();
    return chart;
}
std::unique_ptr<Chart> ShownChart() { return FullHdChart(); }

// Our chart holding `points` readings, as the program fills it: one reading after the other, the
// oldest dropped once the series is full.
class Series1Chart {
public:
    explicit Series1Chart(int points = Points, bool shown = true)
        : chart_(FullHdChart(shown)), emptyHeap_(HeapInUse()), points_(points) {
        for (int k = 0; k < points; ++k)
            series_->AddXY(TimeOf(k), static_cast<float>(TemperatureOf(k)));
    }
    void Frame() { chart_->replot(QCustomPlot::rpQueuedRefresh); }
    void Reading() {
        series_->AddXY(TimeOf(next_), static_cast<float>(TemperatureOf(next_)));
        series_->DeleteFirst();
        ++next_;
    }
    // What a reading does to the chart in the program: the point, and the reading in the title.
    void ReadingWithTitle() {
        Reading();
        chart_->SetTitleLine(QStringLiteral("Текущая температура %1°C").arg(next_ % 100));
    }
    std::size_t EmptyHeap() const { return emptyHeap_; }
    int Size() const { return points_; }
    QImage Picture() {
        chart_->replot(QCustomPlot::rpImmediateRefresh);
        return chart_->toPixmap().toImage();
    }

private:
    std::unique_ptr<Chart> chart_;
    FastLineSeries* series_ = chart_->Series1();
    std::size_t emptyHeap_;
    int points_;
    int next_ = points_;
};

// The floor: our chart with its axes, title and gradient, but no points.
class EmptyChart {
public:
    void Frame() { chart_->replot(QCustomPlot::rpQueuedRefresh); }

private:
    std::unique_ptr<Chart> chart_ = ShownChart();
};

// The same chart with QCustomPlot's own graph in place of our series; it rescales the axes after
// every reading, as the chart must.
class GraphChart {
public:
    explicit GraphChart(bool fastPolylines = false)
        : graph_(chart_->addGraph(chart_->xAxis, chart_->yAxis)), emptyHeap_(HeapInUse()) {
        chart_->setPlottingHint(QCP::phFastPolylines, fastPolylines);
        graph_->setPen(QPen(Qt::blue, 2));
        graph_->setAntialiased(false);  // like our series
        QVector<double> keys(Points), values(Points);
        for (int k = 0; k < Points; ++k) {
            keys[k] = TimeOf(k);
            values[k] = TemperatureOf(k);
        }
        graph_->setData(keys, values, true);
        graph_->rescaleAxes();
    }
    void Frame() { chart_->replot(QCustomPlot::rpQueuedRefresh); }
    void Reading() {
        graph_->addData(TimeOf(next_), TemperatureOf(next_));
        graph_->data()->removeBefore(TimeOf(next_ - Points + 1));
        graph_->rescaleAxes();
        ++next_;
    }
    std::size_t EmptyHeap() const { return emptyHeap_; }

private:
    std::unique_ptr<Chart> chart_ = ShownChart();
    QCPGraph* graph_;
    std::size_t emptyHeap_;
    int next_ = Points;
};

// QCPGraph in QCustomPlot's fastest drawing mode: one polyline, fewer checks.
class FastGraphChart : public GraphChart {
public:
    FastGraphChart() : GraphChart(true) {}
};

// A QtCharts line series in a chart view looking like ours; the axes follow the points by hand,
// as QtCharts leaves that to the program.
class QtChartsChart {
public:
    QtChartsChart() {
        chart_->setTitle(QStringLiteral("Текущая температура"));
        chart_->setBackgroundBrush(Background());
        chart_->legend()->hide();
        series_->setPen(QPen(Qt::blue, 2));
        chart_->addSeries(series_);
        chart_->addAxis(keys_, Qt::AlignBottom);
        chart_->addAxis(values_, Qt::AlignLeft);
        series_->attachAxis(keys_);
        series_->attachAxis(values_);
        view_.resize(FrameWidth, FrameHeight);
        view_.show();
        QCoreApplication::processEvents();
        emptyHeap_ = HeapInUse();
        {
            QList<QPointF> points(Points);
            for (int k = 0; k < Points; ++k)
                points[k] = QPointF(TimeOf(k), TemperatureOf(k));
            series_->replace(points);
        }
        FollowPoints();
    }
    void Frame() { view_.QWidget::render(&image_); }
    void Reading() {
        series_->append(TimeOf(next_), TemperatureOf(next_));
        series_->remove(0);
        FollowPoints();
        ++next_;
    }
    std::size_t EmptyHeap() const { return emptyHeap_; }

private:
    void FollowPoints() {
        const QList<QPointF> points = series_->points();
        const auto [low, high] =
            std::minmax_element(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
        keys_->setRange(points.front().x(), points.back().x());
        values_->setRange(low->y(), high->y());
    }

    QChart* chart_ = new QChart;
    QLineSeries* series_ = new QLineSeries;
    QValueAxis* keys_ = new QValueAxis;
    QValueAxis* values_ = new QValueAxis;
    QChartView view_{chart_};
    QImage image_{FrameWidth, FrameHeight, QImage::Format_ARGB32_Premultiplied};
    std::size_t emptyHeap_ = 0;
    int next_ = Points;
};

template <typename Subject>
void Frame(benchmark::State& state) {
    Subject subject;
    QCoreApplication::processEvents();
    for (auto _ : state)
        subject.Frame();
}

// The same chart holding as many points as the benchmark's argument: the cost of a frame should
// follow the pixels, not the points.
void FrameOfSize(benchmark::State& state) {
    Series1Chart subject(static_cast<int>(state.range(0)));
    QCoreApplication::processEvents();
    for (auto _ : state)
        subject.Frame();
}

template <typename Subject>
void Append(benchmark::State& state) {
    Subject subject;
    subject.Reading();
    CountBytesPerPoint(state, subject.EmptyHeap());
    for (auto _ : state)
        subject.Reading();
}

// One reading's chart work while the chart is not on screen (the label view, or the window in the
// tray), with whatever it leaves queued for the event loop.
void ReadingHidden(benchmark::State& state) {
    Series1Chart subject(Points, false);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        subject.ReadingWithTitle();
        QCoreApplication::processEvents();
    }
}

// The slowest single reading over two full turns of the series: a periodic rebuild shows here, not
// in the mean. Each sweep starts from the same state, so a slow append comes at the same place in
// every sweep; taking the fastest of the sweeps at each place leaves out the times the machine
// took the processor away. The chart is off screen, so that only the series and the axes are
// timed: on screen, the first reading after a frame also asks for the next frame (a zero timer,
// about 10 us once a frame, whatever the series).
void AppendWorst(benchmark::State& state) {
    constexpr int Sweeps = 3;
    constexpr int Appends = 2 * Points;
    std::vector<float> fastest(Appends, std::numeric_limits<float>::infinity());
    for (auto _ : state) {
        for (int sweep = 0; sweep < Sweeps; ++sweep) {
            state.PauseTiming();
            Series1Chart subject(Points, false);
            QCoreApplication::processEvents();
            state.ResumeTiming();
            for (int i = 0; i < Appends; ++i) {
                const auto start = std::chrono::steady_clock::now();
                subject.Reading();
                const std::chrono::duration<float, std::micro> took = std::chrono::steady_clock::now() - start;
                fastest[i] = std::min(fastest[i], took.count());
            }
        }
    }
    state.counters["worst_us"] = *std::max_element(fastest.begin(), fastest.end());
}

BENCHMARK(Frame<Series1Chart>)->Name("Frame/Series1")->Unit(benchmark::kMillisecond);
BENCHMARK(FrameOfSize)->Name("Frame/Series1")->Arg(10'000)->Arg(100'000)->Arg(Points)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<EmptyChart>)->Name("Frame/Empty")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<FastGraphChart>)->Name("Frame/QCPGraphFast")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<GraphChart>)->Name("Frame/QCPGraph")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<QtChartsChart>)->Name("Frame/QtCharts")->Unit(benchmark::kMillisecond);
BENCHMARK(Append<Series1Chart>)->Name("Append/Series1")->Unit(benchmark::kMicrosecond);
BENCHMARK(Append<GraphChart>)->Name("Append/QCPGraph")->Unit(benchmark::kMicrosecond);
BENCHMARK(Append<QtChartsChart>)->Name("Append/QtCharts")->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendWorst)->Name("Append/Series1/Worst")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadingHidden)->Name("Reading/Hidden")->Unit(benchmark::kMicrosecond);

}  // namespace

// Charts are widgets: they need an application, here on the offscreen platform.
// With --picture FILE it only draws the chart of a million points into that file, to look at.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--picture") == 0)
        return Series1Chart().Picture().save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
