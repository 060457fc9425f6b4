#include "chart/ChartTitle.h"

namespace {

constexpr int UsualPixels = 16;
constexpr int SmallestPixels = 8;

QFont BoldArialPixels(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

}  // namespace

ChartTitle::ChartTitle(QCustomPlot* chart) : QCPTextElement(chart) { setFont(BoldArialPixels(UsualPixels)); }

void ChartTitle::update(UpdatePhase phase) {
    // Before the layout asks the title for its height, which follows the size.
    if (phase == upPreparation && layout()) {
        const QRect within = layout()->outerRect().marginsRemoved(layout()->margins());
        const double scale = mParentPlot->devicePixelRatioF();
        if (mText != fittedText_ || within.width() != fittedRoom_ || scale != fittedScale_)
            Fit(within.width(), scale);
    }
    QCPTextElement::update(phase);
}

// Measured at the screen's own pixel size, since text at 1.5 or 2 times is not quite 1.5 or 2
// times as wide.
void ChartTitle::Fit(int room, double scale) {
    const QStringList lines = mText.split(QLatin1Char('\n'));
    const auto fits = [&](int pixels) {
        QFont font = BoldArialPixels(pixels);
        font.setPixelSize(qRound(pixels * scale));
        const QFontMetricsF metrics(font);
        for (const QString& line : lines)
            if (metrics.horizontalAdvance(line) / scale > room)
                return false;
        return true;
    };
    int pixels = UsualPixels;
    while (pixels > SmallestPixels && !fits(pixels))
        --pixels;
    if (mFont.pixelSize() != pixels)
        setFont(BoldArialPixels(pixels));
    fittedText_ = mText;
    fittedRoom_ = room;
    fittedScale_ = scale;
}
