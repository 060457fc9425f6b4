#include "platform/Chart.h"

#include "platform/FastLineSeries.h"

Chart::Chart(QWidget* parent)
    : QCustomPlot(parent), title_(new QCPTextElement(this)), series_(new FastLineSeries) {
    plotLayout()->insertRow(0);
    plotLayout()->addElement(0, 0, title_);
    SetTitleLine(QStringLiteral("Текущая температура"));
}

QString Chart::TitleLine() const { return title_->text().section(QLatin1Char('\n'), 0, 0); }

void Chart::SetTitleLine(const QString& line) {
    const qsizetype rest = title_->text().indexOf(QLatin1Char('\n'));
    title_->setText(rest < 0 ? line : line + title_->text().mid(rest));
    replot(QCustomPlot::rpQueuedReplot);
}
