#include "util/FormFixture.h"

#include "chart/Chart.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <string>

namespace {

// A spot of the window that no control covers in the label view.
constexpr QPoint BareSpot(168, 50);

class Window : public FormTest {
protected:
    void Show() {
        Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    std::vector<LabeledEdit*> Edits() const {
        return {form->ProductName, form->VendorName, form->ProductID, form->VendorID};
    }

    // Names the view the window shows, or "mixed" when its controls disagree.
    std::string ViewShown() const {
        const bool labelShown = form->Temperature->isVisible();
        for (const LabeledEdit* edit : Edits())
            if (edit->isVisible() != labelShown || edit->EditLabel()->isVisible() != labelShown)
                return "mixed";
        if (form->Chart->isVisible() == labelShown)
            return "mixed";
        if (labelShown)
            return "label view";
        return form->Chart->geometry() == form->rect() ? "chart view" : "chart view, not filling the window";
    }

    void DoubleClick(QWidget* target, QPoint at = QPoint()) {
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, at);
        Deliver();
    }

    // What a pointer resting on the widget shows, after any earlier hint has gone.
    static QString HintAt(QWidget* widget) {
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        const QPoint at = widget->rect().center();
        QHelpEvent pointing(QEvent::ToolTip, at, widget->mapToGlobal(at));
        QApplication::sendEvent(widget, &pointing);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
};

TEST_F(Window, StartsInTheLabelViewLaidOutAtItsDesignedBounds) {
    Show();
    EXPECT_EQ(form->windowTitle(), "Korvelin");
    EXPECT_EQ(form->size(), QSize(262, 163));
    EXPECT_EQ(ViewShown(), "label view");
    EXPECT_EQ(form->Temperature->geometry(), QRect(0, 86, 262, 77));
    EXPECT_EQ(form->Chart->geometry(), QRect(56, 15, 185, 130));

    struct Bounds {
        LabeledEdit* edit;
        QRect box;
        QString caption;
    };
    for (const Bounds& expected : {Bounds{form->ProductName, {5, 20, 156, 21}, "Product Name"},
                                   Bounds{form->VendorName, {5, 60, 156, 21}, "Vendor Name"},
                                   Bounds{form->ProductID, {176, 20, 80, 21}, "Product ID"},
                                   Bounds{form->VendorID, {176, 60, 80, 21}, "Vendor ID"}}) {
        SCOPED_TRACE(expected.caption.toStdString());
        EXPECT_EQ(expected.edit->geometry(), expected.box);
        const QLabel* caption = expected.edit->EditLabel();
        EXPECT_EQ(caption->text(), expected.caption);
        EXPECT_EQ(caption->x(), expected.box.x());
        EXPECT_EQ(caption->geometry().bottom() + 1 + 3, expected.box.y());
        EXPECT_TRUE(expected.edit->isReadOnly());
    }

    const QList<QWidget*> tabOrder{form->ProductName, form->VendorName, form->ProductID, form->VendorID, form->Chart};
    QList<QWidget*> chain{form->ProductName};
    for (QWidget* next = form->ProductName->nextInFocusChain(); next != form->ProductName;
         next = next->nextInFocusChain())
        if (tabOrder.contains(next))
            chain << next;
    EXPECT_EQ(chain, tabOrder);

    EXPECT_EQ(form->font().family(), "MS Sans Serif");
    EXPECT_EQ(form->font().pixelSize(), 11);
    EXPECT_TRUE(form->autoFillBackground());
    EXPECT_EQ(form->backgroundRole(), QPalette::Button);
    EXPECT_TRUE(form->Temperature->font().bold());
    EXPECT_EQ(form->Temperature->FontSize(), 20);

    // Centred on the desktop, give or take the half of a window frame.
    const QPoint offCentre =
        form->frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), 4);
    EXPECT_LE(std::abs(offCentre.y()), 14);
}

TEST_F(Window, EditsStartDisabledShowingTheFiltersOfTheSettings) {
    WriteSettings("[HID]\nProductName=Thermo Sensor\nVendorName=Acme Ltd\nProductID=1503\n");
    Show();
    const std::vector<LabeledEdit*> edits = Edits();
    const QStringList texts{"Thermo Sensor", "Acme Ltd", "1503", "*"};
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE(texts[i].toStdString());
        EXPECT_EQ(edits[i]->text(), texts[i]);
        EXPECT_FALSE(edits[i]->isEnabled());
        EXPECT_FALSE(edits[i]->EditLabel()->isEnabled());
    }
}

bool Blue(QColor c) { return c.blue() > c.red() + 60 && c.blue() > c.green() + 60; }
bool Teal(QColor c) {
    return c.green() > c.red() + 40 && c.blue() > c.red() + 40 && std::abs(c.green() - c.blue()) < 30;
}

int CountPixels(const QImage& image, QRect area, bool (*kind)(QColor)) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += kind(image.pixelColor(x, y));
    return count;
}

TEST_F(Window, BoxesShowBlueTextsAndTealCaptionsOnlyOnceEnabled) {
    Show();
    const auto colouredPixels = [this] {
        const QImage window = form->grab().toImage();
        std::vector<std::pair<int, int>> counts;  // of blue in the box, of teal in the caption
        for (const LabeledEdit* edit : Edits())
            counts.emplace_back(CountPixels(window, edit->geometry().adjusted(3, 3, -3, -3), Blue),
                                CountPixels(window, edit->EditLabel()->geometry(), Teal));
        return counts;
    };
    for (const auto& [blue, teal] : colouredPixels()) {
        EXPECT_EQ(blue, 0);
        EXPECT_EQ(teal, 0);
    }
    Plug("s1");
    for (const auto& [blue, teal] : colouredPixels()) {
        EXPECT_GT(blue, 10);
        EXPECT_GT(teal, 10);
    }
}

TEST_F(Window, CannotBeMadeSmallerThanItsStartingClientArea) {
    Show();
    EXPECT_EQ(form->minimumSize(), QSize(262, 163));
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form->resize(100, 50);
    EXPECT_EQ(form->size(), QSize(262, 163));
    form->resize(200, 400);
    EXPECT_EQ(form->size(), QSize(262, 400));
}

TEST_F(Window, TheLabelKeepsTheBottomAndTheChartFillsTheWindowAfterAnyResize) {
    Show();
    form->resize(400, 300);
    Deliver();
    EXPECT_EQ(form->Temperature->geometry(), QRect(0, 223, 400, 77));
    EXPECT_EQ(form->ProductName->geometry(), QRect(5, 20, 156, 21));
    EXPECT_EQ(form->VendorID->geometry(), QRect(176, 60, 80, 21));

    form->TemperatureChartClick(form.get());
    EXPECT_EQ(ViewShown(), "chart view");
    form->resize(500, 350);
    EXPECT_EQ(ViewShown(), "chart view");

    form->TemperatureChartClick(form.get());
    form->resize(300, 200);
    EXPECT_EQ(form->Temperature->geometry(), QRect(0, 123, 300, 77));
    form->TemperatureChartClick(form.get());
    EXPECT_EQ(ViewShown(), "chart view");

    for (const QScrollBar* bar : form->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible());
}

TEST_F(Window, TheViewSwitchReadsTheLabelsOwnVisibilityWhileTheWindowIsHidden) {
    Start();
    form->TemperatureChartClick(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(ViewShown(), "chart view");
}

// A double-click on each control of the label view switches to the chart view, and one on the chart
// switches back, with or without a sensor (whose attach enables the boxes).
struct Target {
    const char* name;
    QWidget* (*widget)(TFormMain&);
    QPoint at;  // null for the widget's centre
};
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

class ViewSwitch : public Window, public ::testing::WithParamInterface<std::tuple<Target, bool>> {};

TEST_P(ViewSwitch, ADoubleClickOnTheTargetShowsTheChartAndOneOnTheChartTheLabel) {
    const auto& [target, sensorAttached] = GetParam();
    Show();
    if (sensorAttached) {
        Plug("s1");
        ASSERT_TRUE(form->ProductName->isEnabled());
    }
    QWidget* widget = target.widget(*form);
    if (widget == form.get()) {
        ASSERT_EQ(form->childAt(target.at), nullptr);
    }

    DoubleClick(widget, target.at);
    EXPECT_EQ(ViewShown(), "chart view");
    DoubleClick(form->Chart);
    EXPECT_EQ(ViewShown(), "label view");
    DoubleClick(widget, target.at);
    EXPECT_EQ(ViewShown(), "chart view");
    DoubleClick(form->Chart);
    EXPECT_EQ(ViewShown(), "label view");
}

INSTANTIATE_TEST_SUITE_P(
    Targets, ViewSwitch,
    ::testing::Combine(
        ::testing::Values(
            Target{"BareWindow", [](TFormMain& f) -> QWidget* { return &f; }, BareSpot},
            Target{"Temperature", [](TFormMain& f) -> QWidget* { return f.Temperature; }, {}},
            Target{"ProductName", [](TFormMain& f) -> QWidget* { return f.ProductName; }, {}},
            Target{"VendorName", [](TFormMain& f) -> QWidget* { return f.VendorName; }, {}},
            Target{"ProductID", [](TFormMain& f) -> QWidget* { return f.ProductID; }, {}},
            Target{"VendorID", [](TFormMain& f) -> QWidget* { return f.VendorID; }, {}},
            // A box's caption counts as part of its box.
            Target{"ProductNameCaption", [](TFormMain& f) -> QWidget* { return f.ProductName->EditLabel(); }, {}}),
        ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "WithSensor" : "WithoutSensor");
    });

TEST_F(Window, OnlyTheLabelAndTheChartShowHints) {
    Show();
    const QString labelHint = "Переключение вида - двойной клик мыши";
    const QString chartHint =
        "Переключение вида - двойной клик мыши.\n"
        "Используйте правую и левую кнопки мыши для изменения масштаба графика.\n"
        "Ось Y - температура, ось X - время в секундах с момента запуска программы.";
    EXPECT_EQ(form->Temperature->toolTip(), labelHint);
    EXPECT_EQ(form->Chart->toolTip(), chartHint);
    EXPECT_EQ(form->toolTip(), "");
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        if (widget != form->Temperature && widget != form->Chart) {
            EXPECT_EQ(widget->toolTip(), "") << widget->metaObject()->className();
        }
    }

    EXPECT_EQ(HintAt(form->Temperature), labelHint);
    for (QWidget* silent : std::initializer_list<QWidget*>{form->ProductName, form->VendorID->EditLabel(), form.get()})
        EXPECT_EQ(HintAt(silent), "") << silent->metaObject()->className();
    form->TemperatureChartClick(form.get());
    EXPECT_EQ(HintAt(form->Chart), chartHint);
}

}  // namespace
