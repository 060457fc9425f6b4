#include "widgets/GradientLabel.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

// The label as the window holds it: 262 x 77, on its own so that a picture of it is just the label.
class Drawn : public ::testing::Test {
protected:
    Drawn() {
        label.resize(262, 77);
        label.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&label));
    }

    QImage Picture(const QString& caption, int points) {
        label.SetCaption(caption);
        label.SetFontSize(points);
        return label.grab().toImage();
    }

    QColor Background() const { return label.palette().color(QPalette::Button); }

    // The bounds of every pixel that is not the background.
    QRect Ink(const QImage& image) const {
        QRect found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != Background().rgb())
                    found |= QRect(x, y, 1, 1);
        return found;
    }

    // The fill's green lead over red on one row, taken at its purest pixel: the run from lime
    // (lead 255) to purple (lead -128) keeps red and blue equal, as the grey edges do, but the
    // edges and their blends with the fill have less lead.
    static std::optional<int> GreenLead(const QImage& image, int y) {
        std::optional<int> purest;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int lead = c.green() - c.red();
            if (std::abs(c.red() - c.blue()) <= 2 && std::abs(lead) > 20 &&
                (!purest || std::abs(lead) > std::abs(*purest)))
                purest = lead;
        }
        return purest;
    }

    GradientLabel label;
};

TEST_F(Drawn, TheCaptionIsCentredAtTheTopOnTheButtonFace) {
    struct Case {
        QString caption;
        int points;
    };
    for (const Case& c : {Case{QStringLiteral("нет USB-датчика"), 20}, Case{QStringLiteral("23.50°C"), 40},
                          Case{QStringLiteral("-5.50°C"), 40}}) {
        SCOPED_TRACE(c.caption.toStdString());
        const QImage picture = Picture(c.caption, c.points);
        const QRect ink = Ink(picture);
        // The line of text starts at the top edge, so its capitals and digits start one
        // ascent-above-capitals below it.
        const QFontMetrics metrics(label.font());
        EXPECT_NEAR(ink.top(), metrics.ascent() - metrics.capHeight(), 3);
        EXPECT_LE(std::abs(ink.left() - (picture.width() - 1 - ink.right())), 2);
        EXPECT_GT(ink.left(), 0);
        EXPECT_EQ(picture.pixel(0, picture.height() - 1), Background().rgb());
    }
}

TEST_F(Drawn, TheLettersAreFilledFromOneLimeToPurpleRunOverTheWholeHeight) {
    const QImage status = Picture(QStringLiteral("нет USB-датчика"), 20);
    const QImage reading = Picture(QStringLiteral("23.50°C"), 40);
    int rowsCompared = 0;
    for (const QImage* picture : {&status, &reading}) {
        // The first and last rows of the letters hold only blends with their edges.
        const QRect ink = Ink(*picture);
        for (int y = ink.top() + 3; y <= ink.bottom() - 3; ++y)
            if (const std::optional<int> lead = GreenLead(*picture, y)) {
                const double expected = 255 - 383.0 * y / (picture->height() - 1);
                EXPECT_NEAR(*lead, expected, 8) << "row " << y;
                ++rowsCompared;
            }
    }
    EXPECT_GT(rowsCompared, 50);

    // The reading reaches far enough down to turn from green towards purple.
    EXPECT_GT(Ink(reading).bottom(), 40);
}

// Along every line of pixels crossing the caption from one side, what the caption's first pixel
// is: an edge lighter or darker than the background (grey, as the edges are), or something else.
struct FirstPixels {
    int light = 0, dark = 0, other = 0;
};
FirstPixels Tally(const QImage& image, QColor background, Qt::Edge side) {
    FirstPixels tally;
    const bool alongRows = side == Qt::LeftEdge || side == Qt::RightEdge;
    const bool fromStart = side == Qt::LeftEdge || side == Qt::TopEdge;
    const int lines = alongRows ? image.height() : image.width();
    const int length = alongRows ? image.width() : image.height();
    for (int line = 0; line < lines; ++line)
        for (int i = 0; i < length; ++i) {
            const int at = fromStart ? i : length - 1 - i;
            const QColor c = alongRows ? image.pixelColor(at, line) : image.pixelColor(line, at);
            if (c.rgb() == background.rgb())
                continue;
            const bool grey = std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) <= 6;
            (!grey ? tally.other : c.value() > background.value() ? tally.light : tally.dark) += 1;
            break;
        }
    return tally;
}

TEST_F(Drawn, TheLettersAreRaised) {
    const QImage picture = Picture(QStringLiteral("23.50°C"), 40);
    for (const Qt::Edge side : {Qt::TopEdge, Qt::LeftEdge, Qt::BottomEdge, Qt::RightEdge}) {
        SCOPED_TRACE(side);
        const FirstPixels tally = Tally(picture, Background(), side);
        const bool lightSide = side == Qt::TopEdge || side == Qt::LeftEdge;
        const int edge = lightSide ? tally.light : tally.dark;
        EXPECT_GT(edge, 2 * (tally.light + tally.dark + tally.other - edge));
    }
}

// Counts the paints the label gets.
class Paints : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

TEST_F(Drawn, RepaintsOnlyWhenCaptionSizeOrFontChange) {
    label.SetCaption(QStringLiteral("нет USB-датчика"));
    label.SetFontSize(20);
    QApplication::processEvents();
    Paints paints;
    label.installEventFilter(&paints);

    struct Step {
        const char* name;
        std::function<void()> change;
        bool repaints;
    };
    const Step steps[] = {
        {"same caption", [&] { label.SetCaption(QStringLiteral("нет USB-датчика")); }, false},
        {"same size", [&] { label.SetFontSize(20); }, false},
        {"same bounds", [&] { label.resize(262, 77); }, false},
        {"new caption", [&] { label.SetCaption(QStringLiteral("23.50°C")); }, true},
        {"new size", [&] { label.SetFontSize(40); }, true},
        {"new bounds", [&] { label.resize(300, 77); }, true},
        {"new face", [&] { label.setFont(QFont(QStringLiteral("Liberation Serif"), 40)); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        paints.count = 0;
        step.change();
        QApplication::processEvents();
        EXPECT_EQ(paints.count > 0, step.repaints);
    }
}

}  // namespace
