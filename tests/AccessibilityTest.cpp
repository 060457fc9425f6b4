#include "chart/Chart.h"
#include "util/FormFixture.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {

class Accessibility : public FormTest {
protected:
    void Show() {
        Start();
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    static QString Name(QWidget* widget) { return Interface(widget)->text(QAccessible::Name); }
    static QString Description(QWidget* widget) { return Interface(widget)->text(QAccessible::Description); }
    static QAccessibleInterface* Interface(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
};

// The name-changed events reach a screen reader only through a real assistive-technology bus: the
// end-to-end test listens to them there.
TEST_F(Accessibility, TheLabelIsReadAsTextThatFollowsEveryState) {
    Start();
    EXPECT_EQ(Interface(form->Temperature)->role(), QAccessible::StaticText);
    EXPECT_EQ(Name(form->Temperature), "нет USB-датчика");
    SimulatedHid::Sensor& sensor = Plug("s1");
    EXPECT_EQ(Name(form->Temperature), "Соединение...");
    Tick();
    EXPECT_EQ(Name(form->Temperature), "23.50°C");
    sensor.Report = {0, 1, 255, 0, 0x55, 0xAA, 0, 0, 0};
    Tick();
    EXPECT_EQ(Name(form->Temperature), "нет сенсора");
    Unplug("s1");
    EXPECT_EQ(Name(form->Temperature), "нет USB-датчика");

    EXPECT_EQ(Interface(form->Chart)->role(), QAccessible::Chart);
    EXPECT_EQ(Name(form->Chart), "Текущая температура");
    EXPECT_EQ(Description(form->Chart), "последняя точка: 0 с, 23.5°C");
}

TEST_F(Accessibility, SpaceAndReturnSwitchTheViewsAsADoubleClickAndTheFocusFollows) {
    Show();
    Plug("s1");  // enables the boxes
    ASSERT_TRUE(form->ProductName->isEnabled());
    EXPECT_EQ(Description(form.get()).section('.', 0, 0), "Вид: температура");

    const struct {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Switches;
    } keys[] = {
        {Qt::Key_Space, Qt::NoModifier, true},     {Qt::Key_Return, Qt::NoModifier, true},
        {Qt::Key_Enter, Qt::KeypadModifier, true}, {Qt::Key_Space, Qt::ControlModifier, false},
        {Qt::Key_Tab, Qt::NoModifier, false},      {Qt::Key_F10, Qt::NoModifier, false},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(QKeySequence(key.Key | key.Modifiers).toString().toStdString());
        const bool chartBefore = form->Chart->isVisible();
        QKeyEvent press(QEvent::KeyPress, key.Key, key.Modifiers);
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : form.get(), &press);
        const bool chartNow = form->Chart->isVisible();
        EXPECT_EQ(chartNow != chartBefore, key.Switches);
        EXPECT_NE(form->Temperature->isVisible(), chartNow);
        if (key.Switches) {
            EXPECT_EQ(QApplication::focusWidget(), chartNow ? static_cast<QWidget*>(form->Chart) : form->ProductName);
            EXPECT_EQ(Description(form.get()).section('.', 0, 0), chartNow ? "Вид: график" : "Вид: температура");
        }
    }
}

// WCAG's contrast ratio of two colours.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(Accessibility, UnderADarkThemeTheBoxesAndCaptionsStayReadableUnderALightOneNothingChanges) {
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    for (auto [role, colour] : {std::pair{QPalette::Window, QColor(53, 53, 53)},
                                {QPalette::Button, QColor(53, 53, 53)},
                                {QPalette::Base, QColor(42, 42, 42)},
                                {QPalette::Text, QColor(Qt::white)},
                                {QPalette::WindowText, QColor(Qt::white)},
                                {QPalette::ButtonText, QColor(Qt::white)}})
        dark.setColor(role, colour);

    Start();
    Plug("s1");  // the boxes enabled, as while a sensor is watched
    const QPalette shownLight = form->palette();
    EXPECT_EQ(form->ProductName->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_EQ(shownLight.color(QPalette::Button), light.color(QPalette::Button));

    // A window made under a dark theme (the change while it runs goes through the event loop: see
    // the end-to-end test of the desktop's theme).
    form.reset();
    QApplication::setPalette(dark);
    Start();
    Plug("s1");
    for (LabeledEdit* box : {form->ProductName, form->VendorName, form->ProductID, form->VendorID}) {
        const QPalette colours = box->palette();
        EXPECT_EQ(colours.color(QPalette::Text), QColor(Qt::blue));
        EXPECT_GE(Contrast(colours.color(QPalette::Text), colours.color(QPalette::Base)), 4.5);
        EXPECT_GE(
            Contrast(box->EditLabel()->palette().color(QPalette::WindowText), form->palette().color(QPalette::Button)),
            4.5);
    }
    form.reset();
    QApplication::setPalette(light);
}

TEST(QtTexts, TheBoxesContextMenuAndTheMessageBoxButtonAreRussian) {
    QTranslator* translator = Application::UseRussianQtTexts();
    ASSERT_NE(translator, nullptr) << "Qt's Russian translations are not installed";
    QLineEdit box;
    std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList items;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text().section('\t', 0, 0);
    QMessageBox message(QMessageBox::NoIcon, "Korvelin", "", QMessageBox::Ok | QMessageBox::Close);
    const QString ok = message.button(QMessageBox::Ok)->text();
    const QString close = message.button(QMessageBox::Close)->text();
    QCoreApplication::removeTranslator(translator);
    delete translator;

    EXPECT_EQ(items, QStringList({"&Отменить действие", "&Повторить действие", "&Вырезать", "&Копировать", "В&ставить",
                                  "Удалить", "Выделить всё"}));
    EXPECT_EQ(ok, "OK");  // the same word in Russian
    EXPECT_EQ(close, "Закрыть");
}

}  // namespace
