#include "widgets/AccessibleText.h"

#include <QWidget>

AccessibleText::AccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> name,
                               std::function<QString()> description)
    : QAccessibleWidget(widget, role), name_(std::move(name)), description_(std::move(description)) {}

QString AccessibleText::text(QAccessible::Text t) const {
    if (t == QAccessible::Name)
        return name_();
    if (t == QAccessible::Description && description_)
        return description_();
    return QAccessibleWidget::text(t);
}

// Unheard, the notice would still make the widget's interface and reach the platform's bridge at
// every reading; a screen reader that starts later asks the name itself.
void AccessibleText::NameChanged(QWidget* widget) {
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
