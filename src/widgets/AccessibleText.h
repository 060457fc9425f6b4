#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <functional>

// A widget that paints its own text, as a screen reader should see it: with a role that is read as
// text and that text as its name, instead of the nameless filler a bare widget is.
class AccessibleText : public QAccessibleWidget {
public:
    AccessibleText(QWidget* widget, QAccessible::Role role, std::function<QString()> name,
                   std::function<QString()> description = {});

    QString text(QAccessible::Text t) const override;

    // Tells screen readers that the widget's name changed, as they announce it, while any listens.
    static void NameChanged(QWidget* widget);

private:
    std::function<QString()> name_, description_;
};
