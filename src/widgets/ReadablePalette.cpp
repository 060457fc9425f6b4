#include "widgets/ReadablePalette.h"

#include <QApplication>
#include <QStyle>

QPalette ReadablePalette(const QPalette& theme) {
    constexpr int DarkBelow = 128;  // a background lightness under half is a dark theme's
    if (theme.color(QPalette::Window).lightness() >= DarkBelow && theme.color(QPalette::Base).lightness() >= DarkBelow)
        return theme;
    QPalette light = QApplication::style()->standardPalette();
    // The captions' teal is read at 4.5:1 only on a ground lighter than the style's usual grey.
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
        light.setColor(role, QColor(250, 250, 250));
    light.setColor(QPalette::Active, QPalette::Base, Qt::white);
    light.setColor(QPalette::Inactive, QPalette::Base, Qt::white);
    return light;
}
