#include "widgets/NumberIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

const QColor PlateColour(0x26, 0x32, 0x38);
const QColor AlarmPlateColour(0xc6, 0x28, 0x28);
const QColor EdgeColour(0xff, 0xff, 0xff, 0xb0);

// The number's outline, squeezed sideways where it would not fit, and filling the plate's height
// as far as its width allows: four characters fit a 16-pixel plate.
QPainterPath NumberPath(const QString& number, const QRectF& room) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(100);
    QPainterPath path;
    path.addText(0, 0, font, number);
    const QRectF bounds = path.boundingRect();
    const qreal height = room.height();
    const qreal width = std::min(room.width(), bounds.width() * height / bounds.height());
    QTransform fit;
    fit.translate(room.center().x() - width / 2, room.center().y() - height / 2);
    fit.scale(width / bounds.width(), height / bounds.height());
    fit.translate(-bounds.left(), -bounds.top());
    return fit.map(path);
}

}  // namespace

QPixmap NumberPixmap(const QString& number, int size, bool alarm) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate(0.5, 0.5, size - 1.0, size - 1.0);
    const qreal radius = size / 6.0;
    painter.setPen(QPen(EdgeColour, 1.0));
    painter.setBrush(alarm ? AlarmPlateColour : PlateColour);
    painter.drawRoundedRect(plate, radius, radius);
    // Digits a little over half the plate high, with a pixel of plate round them at 16 px.
    const qreal margin = size / 16.0 * 1.5;
    const qreal height = std::round(size * 0.62);
    const QRectF room(margin, (size - height) / 2, size - 2 * margin, height);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(NumberPath(number, room));
    return pixmap;
}

QIcon NumberIcon(const QString& number, bool alarm) {
    QIcon icon;
    for (const int size : NumberIconSizes)
        icon.addPixmap(NumberPixmap(number, size, alarm));
    return icon;
}
