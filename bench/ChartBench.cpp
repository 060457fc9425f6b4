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
#include <cmath>
#include <memory>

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

// The program's chart at full-HD size, drawn once while empty.
std::unique_ptr<Chart> ShownChart() {
    auto chart = std::make_unique<Chart>();
    chart->resize(FrameWidth, FrameHeight);
    chart->show();
    QCoreApplication::processEvents();
    return chart;
}

class Series1Chart {
public:
    Series1Chart() : emptyHeap_(HeapInUse()) {
        for (int k = 0; k < Points; ++k)
            series_->AddXY(TimeOf(k), static_cast<float>(TemperatureOf(k)));
    }
    void Frame() { chart_->replot(QCustomPlot::rpQueuedRefresh); }
    void Reading() {
        series_->AddXY(TimeOf(next_), static_cast<float>(TemperatureOf(next_)));
        series_->DeleteFirst();
        ++next_;
    }
    std::size_t EmptyHeap() const { return emptyHeap_; }

private:
    std::unique_ptr<Chart> chart_ = ShownChart();
    FastLineSeries* series_ = chart_->Series1();
    std::size_t emptyHeap_;
    int next_ = Points;
};

// The same chart with QCustomPlot's own graph in place of our series; it rescales the axes after
// every reading, as the chart must.
class GraphChart {
public:
    GraphChart() : graph_(chart_->addGraph(chart_->xAxis, chart_->yAxis)), emptyHeap_(HeapInUse()) {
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

template <typename Subject>
void Append(benchmark::State& state) {
    Subject subject;
    subject.Reading();
    CountBytesPerPoint(state, subject.EmptyHeap());
    for (auto _ : state)
        subject.Reading();
}

BENCHMARK(Frame<Series1Chart>)->Name("Frame/Series1")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<GraphChart>)->Name("Frame/QCPGraph")->Unit(benchmark::kMillisecond);
BENCHMARK(Frame<QtChartsChart>)->Name("Frame/QtCharts")->Unit(benchmark::kMillisecond);
BENCHMARK(Append<Series1Chart>)->Name("Append/Series1")->Unit(benchmark::kMicrosecond);
BENCHMARK(Append<GraphChart>)->Name("Append/QCPGraph")->Unit(benchmark::kMicrosecond);
BENCHMARK(Append<QtChartsChart>)->Name("Append/QtCharts")->Unit(benchmark::kMicrosecond);

}  // namespace

// Charts are widgets: they need an application, here on the offscreen platform.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
