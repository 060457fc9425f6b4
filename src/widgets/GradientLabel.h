#pragma once

#include <QWidget>

// A label whose caption is drawn centred at the top, raised, with its letters filled by a vertical
// lime-to-purple run over the label's full height.
class GradientLabel : public QWidget {
public:
    explicit GradientLabel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    int FontSize() const { return font().pointSize(); }  // points
    void SetFontSize(int points);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
