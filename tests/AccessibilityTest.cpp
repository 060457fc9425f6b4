#include "chart/Chart.h"
#include "util/FormFixture.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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
