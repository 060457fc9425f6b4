#include "chart/Chart.h"

#include "chart/ChartTicker.h"
#include "chart/ChartTimeTicker.h"
#include "chart/FastLineSeries.h"
#include "widgets/AccessibleText.h"

#include <QRubberBand>
#include <functional>
#include <utility>

namespace {

constexpr double Margin = 0.05;     // of the chart's width and height, on every side
constexpr double AxisInset = 0.02;  // of the plot area's height, kept free at either end of the vertical axis

QFont ArialPixels(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    return font;
}

// A single point, or a flat line, still gets an axis of some length around it.
QCPRange Widened(QCPRange range) {
    if (range.size() == 0)
        return {range.lower - 1, range.upper + 1};
    return range;
}

}  // namespace

namespace {

// A screen reader reads the chart by its title line, which holds the reading, and its newest point.
QAccessibleInterface* AccessibleChart(const QString&, QObject* object) {
    auto* chart = dynamic_cast<Chart*>(object);
    if (!chart)
        return nullptr;
    return new AccessibleText(
        chart, QAccessible::Chart, [chart] { return chart->TitleLine(); }, [chart] { return chart->NewestPoint(); });
}

}  // namespace

Chart::Chart(QWidget* parent)
    : QCustomPlot(parent), title_(new ChartTitle(this)), rubberBand_(new QRubberBand(QRubberBand::Rectangle, this)) {
    QLinearGradient background(0, 1, 0, 0);
    background.setCoordinateMode(QGradient::ObjectMode);
    background.setColorAt(0, QColor(207, 150, 92));
    background.setColorAt(1, QColor(113, 185, 213));
    setBackground(QBrush(background));

    // The axis rectangle's own margins would come on top of the chart's 5 %: only the room the
    // axes' labels need is kept.
    axisRect()->setMinimumMargins(QMargins());
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);
    title_->setTextColor(Qt::blue);

    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setNumberFormat(QStringLiteral("g"));
        axis->setNumberPrecision(10);
        axis->setSubTicks(false);
    }
    xAxis->setBasePen(QPen(Qt::black, 1));
    xAxis->setTickLength(0, 0);
    yAxis->setBasePen(Qt::NoPen);
    yAxis->setTickLength(0, 2);
    yAxis->setTickLabelFont(ArialPixels(11));
    yAxis->setTickLabelColor(QColor(0, 0, 128));
    yAxis->setTicker(QSharedPointer<ChartTicker>::create(AxisInset));
    xAxis->setTicker(QSharedPointer<ChartTimeTicker>::create(*xAxis));
    // The time axis's step was chosen before the layout, measured where the axis lay in the last
    // frame: after a resize it is chosen again where the axis now lies.
    connect(this, &QCustomPlot::afterLayout, this, [this] { axisRect()->update(QCPLayoutElement::upPreparation); });

    auto* frame = new QCPItemRect(this);
    frame->setClipToAxisRect(false);
    frame->setPen(QPen(Qt::black, 1));
    frame->setAntialiased(false);
    // Below both lines (the earlier one's layer lies under "main"), so that readings on the plot's
    // first or last pixel column, such as a run's last ones a day back, show on the frame's pixels.
    frame->setLayer(QStringLiteral("grid"));
    // On the plot area's outermost pixels, so its bottom edge is the horizontal axis line.
    connect(this, &QCustomPlot::afterLayout, frame, [this, frame] {
        const QRect area = axisRect()->rect();
        frame->topLeft->setPixelPosition(area.topLeft());
        frame->bottomRight->setPixelPosition(area.bottomRight());
    });

    setAutoAddPlottableToLegend(false);
    series_ = new FastLineSeries(xAxis, yAxis);
    series_->OnChange = [this] { FollowPoints(); };
    // A frame drawn for whatever reason (a resize on showing, say) is no longer owed.
    connect(this, &QCustomPlot::afterReplot, this, [this] { stale_ = false; });

    static const bool factoryInstalled = (QAccessible::installFactory(AccessibleChart), true);
    Q_UNUSED(factoryInstalled);
    SetTitleLine(QStringLiteral("Текущая температура"));
    // QCustomPlot queues a first frame as it is made, which would lay out and paint a chart that may
    // never be shown: it is taken back, and the first showing draws the chart.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    stale_ = true;
}

QString Chart::TitleLine() const { return title_->text().section(QLatin1Char('\n'), 0, 0); }

void Chart::SetTitleLine(const QString& line) {
    const qsizetype rest = title_->text().indexOf(QLatin1Char('\n'));
    title_->setText(rest < 0 ? line : line + title_->text().mid(rest));
    Redraw();
    AccessibleText::NameChanged(this);
}

void Chart::ShowEarlier(const std::vector<ChartPoint>& points) {
    if (!earlier_) {
        addLayer(QStringLiteral("earlier"), layer(QStringLiteral("main")), QCustomPlot::limBelow);
        earlier_ = new FastLineSeries(xAxis, yAxis);
        earlier_->setLayer(QStringLiteral("earlier"));
        earlier_->setPen(QPen(QColor(140, 140, 255), 2));
        earlier_->OnChange = [this] { FollowPoints(); };
    }
    // A million points are placed at once, not followed one by one.
    const std::function<void()> follow = std::exchange(earlier_->OnChange, nullptr);
    earlier_->Clear();
    for (const ChartPoint& point : points)
        earlier_->AddXY(point.X, static_cast<float>(point.Y));
    earlier_->OnChange = follow;
    FollowPoints();
}

QString Chart::NewestPoint() const {
    const FastLineSeries* newest = series_->Count() == 0 && earlier_ ? earlier_ : series_;
    if (newest->Count() == 0)
        return QStringLiteral("нет точек");
    return QStringLiteral("последняя точка: %1 с, %2°C")
        .arg(newest->LastX())
        .arg(newest->Y(newest->Count() - 1), 0, 'f', 1);
}

void Chart::resizeEvent(QResizeEvent* event) {
    const int across = qRound(event->size().width() * Margin);
    const int down = qRound(event->size().height() * Margin);
    plotLayout()->setMargins(QMargins(across, down, across, down));
    QCustomPlot::resizeEvent(event);
}

void Chart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    if (stale_)
        replot(QCustomPlot::rpQueuedRefresh);  // now, before the first paint shows the old picture
}

// The axes stay put during a left drag, so the zoom lands on the rectangle the user sees.
void Chart::FollowPoints() {
    if (!axesHeld_ && dragButton_ != Qt::LeftButton)
        ScaleToPoints();
    Redraw();
}

// A frame of a million points is not free: it is drawn only when it can be seen, and readings
// that come faster than frames share one.
void Chart::Redraw() {
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    replot(QCustomPlot::rpQueuedReplot);
}

// The earlier readings are in view too, whichever line holds the lowest and the highest.
void Chart::ScaleToPoints() {
    bool anyFound = false;
    QCPRange keys, values;
    for (const FastLineSeries* series : {series_, earlier_}) {
        bool found = false;
        const QCPRange seriesKeys = series ? series->getKeyRange(found) : QCPRange();
        if (!found)
            continue;
        const QCPRange seriesValues = series->getValueRange(found);
        if (anyFound) {
            keys.expand(seriesKeys);
            values.expand(seriesValues);
        } else {
            keys = seriesKeys;
            values = seriesValues;
        }
        anyFound = true;
    }
    if (!anyFound)
        return;
    xAxis->setRange(Widened(keys));
    ShowValues(Widened(values));
}

// The values given fill the vertical axis, which covers the plot area's height less a little at
// either end.
void Chart::ShowValues(const QCPRange& values) {
    const double inset = values.size() / (1 - 2 * AxisInset) * AxisInset;
    yAxis->setRange(values.lower - inset, values.upper + inset);
}
