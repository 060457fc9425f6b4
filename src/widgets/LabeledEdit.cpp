#include "widgets/LabeledEdit.h"

#include <QEvent>

namespace {
constexpr int LabelSpacing = 3;
}

LabeledEdit::LabeledEdit(const QString& caption, QWidget* parent)
    : QLineEdit(parent), label_(new QLabel(caption, parent)) {
    setReadOnly(true);
    QPalette boxColours = palette();
    boxColours.setColor(QPalette::Active, QPalette::Text, Qt::blue);
    boxColours.setColor(QPalette::Inactive, QPalette::Text, Qt::blue);
    setPalette(boxColours);
    // Left to itself the caption would take its text role from the parent's background, which
    // on a button-face window is the button text, and ignore the teal.
    label_->setForegroundRole(QPalette::WindowText);
    QPalette captionColours = label_->palette();
    captionColours.setColor(QPalette::Active, QPalette::WindowText, QColor(0, 128, 128));
    captionColours.setColor(QPalette::Inactive, QPalette::WindowText, QColor(0, 128, 128));
    label_->setPalette(captionColours);
    label_->setBuddy(this);
    PlaceLabel();
}

void LabeledEdit::setVisible(bool visible) {
    QLineEdit::setVisible(visible);
    label_->setVisible(visible);
}

void LabeledEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange)
        label_->setEnabled(isEnabled());
    QLineEdit::changeEvent(event);
}

void LabeledEdit::moveEvent(QMoveEvent* event) {
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void LabeledEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceLabel();
}

void LabeledEdit::PlaceLabel() {
    label_->adjustSize();
    label_->move(x(), y() - label_->height() - LabelSpacing);
}
