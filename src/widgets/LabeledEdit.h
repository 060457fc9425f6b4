#pragma once

#include <QLabel>
#include <QLineEdit>

// A read-only line edit with its caption 3 pixels above it. The caption is shown, hidden, enabled
// and disabled together with the box.
class LabeledEdit : public QLineEdit {
public:
    LabeledEdit(const QString& caption, QWidget* parent);

    QLabel* EditLabel() const { return label_; }
    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlaceLabel();

    QLabel* label_;
};
