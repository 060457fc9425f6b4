#include "widgets/GradientLabel.h"

#include "widgets/AccessibleText.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The caption is what a screen reader reads: the temperature or the state.
QAccessibleInterface* AccessibleLabel(const QString&, QObject* object) {
    auto* label = dynamic_cast<GradientLabel*>(object);
    if (!label)
        return nullptr;
    return new AccessibleText(label, QAccessible::StaticText, [label] { return label->Caption(); });
}

}  // namespace

GradientLabel::GradientLabel(QWidget* parent) : QWidget(parent) {
    static const bool factoryInstalled = (QAccessible::installFactory(AccessibleLabel), true);
    Q_UNUSED(factoryInstalled);
    // Where Tahoma is missing, fontconfig's usual stand-in (DejaVu Sans) is so much wider that
    // "нет USB-датчика" would be cut off at the window's starting width; Liberation Sans keeps
    // Tahoma's widths closely enough.
    QFont face;
    face.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    face.setBold(true);
    face.setPointSize(20);
    setFont(face);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

void GradientLabel::SetCaption(const QString& caption) {
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
    AccessibleText::NameChanged(this);
}

void GradientLabel::SetFontSize(int points) {
    if (points == font().pointSize())
        return;
    QFont resized = font();
    resized.setPointSize(points);
    setFont(resized);  // repaints
}

void GradientLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QFontMetrics metrics(font());
    const qreal left = (width() - metrics.horizontalAdvance(caption_)) / 2.0;
    QPainterPath letters;
    letters.addText(QPointF(left, metrics.ascent()), font(), caption_);

    // Raised: a light edge up and to the left, a dark edge down and to the right.
    painter.fillPath(letters.translated(-1, -1), palette().color(QPalette::Light));
    painter.fillPath(letters.translated(1, 1), palette().color(QPalette::Dark));

    QLinearGradient run(0, 0, 0, height());
    run.setColorAt(0, QColor(0, 255, 0));
    run.setColorAt(1, QColor(128, 0, 128));
    painter.fillPath(letters, run);
}
