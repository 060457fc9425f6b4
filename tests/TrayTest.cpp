/*
 * Checks how the window hides to the notification area and comes back: by the auto-hide timer, by
 * minimising, by the icon and by its menu. StartWithAutoHide writes the setting, shows the window
 * and notes the moment; At then sets the clock relative to that moment and gives the timer its
 * chance to tick, so hours or weeks pass at once. Icon activations and menu choices are sent by
 * hand, and Shown tells the result. The parameterised fixtures run the same steps over several
 * settings or ways to minimise.
 */
#include "util/FormFixture.h"

#include "chart/Chart.h"
#include "os/Timer.h"
#include "widgets/TrayIcon.h"

#include <QAction>
#include <QMenu>

namespace {

// 2^32 - 1000 = 4294966296 ms, nearly 50 days: in effect the window hides once and not again.
constexpr uint32_t OneHideOnlyPeriod = 4294966296u;  // -1 s as an unsigned millisecond count

// The window shown as the program shows it after start; time is counted in milliseconds since then
// and the auto-hide timer is ticked by hand.
class Tray : public FormTest {
protected:
    void StartWithAutoHide(const QByteArray& seconds) {
        WriteSettings("[TIMERS]\nAutoHide=" + seconds + "\n");
        Start();
        form->show();
        // Taken after the window is shown, so the moments given to At count from there.
        started = clock.Steady;
    }

    // Moves the clock to the given moment and lets the timer tick if it is due.
    void At(int64_t ms) {
        // The moment is absolute and not added to the last one, so calls within a test have to go
        // forward in time.
        clock.Steady = started + ms;
        form->TimerAutoHide->CheckDue();
        Deliver();
    }

    void Choose(QAction* item) {
        item->trigger();
        Deliver();
    }
    void Activate(QSystemTrayIcon::ActivationReason reason) {
        // Stands in for the desktop's click by emitting Qt's own signal, so the program's handler
        // runs as it would for a real one.
        emit form->TrayIcon->Icon().activated(reason);
        Deliver();
    }
    void DoubleClickIcon() { Activate(QSystemTrayIcon::DoubleClick); }

    bool Shown() const { return form->isVisible(); }

    int64_t started = 0;
};

TEST_F(Tray, IconMenuAndPicture) {
    StartWithAutoHide("0");
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin");
    EXPECT_EQ(form->TrayIcon->Icon().contextMenu(), form->TrayPopupMenu);
    const QList<QAction*> items = form->TrayPopupMenu->actions();
    EXPECT_EQ(items, (QList<QAction*>{form->TrayPopupMenuRestore, form->TrayPopupMenuAbout, form->TrayPopupMenuExit}));
    QStringList captions;
    for (const QAction* item : items)
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Восстановить", "О программе", "Выход"}));
    EXPECT_EQ(form->TrayPopupMenu->defaultAction(), nullptr);

    for (const QIcon& icon : {form->TrayIcon->Icon().icon(), form->windowIcon()}) {
        EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
        for (const int side : {16, 32}) {
            const QImage picture = icon.pixmap(side, side).toImage();
            ASSERT_EQ(picture.size(), QSize(side, side));
            // The same spot of the picture at both sizes: (3, 13) at 16 pixels and (6, 26) at 32.
            const QColor bulb = picture.pixelColor(side * 3 / 16, side * 13 / 16);
            EXPECT_GT(bulb.blue(), 2 * bulb.red()) << side;
        }
    }
}

TEST_F(Tray, HintOfAReadingFitsTheNotificationArea) {
    StartWithAutoHide("0");
    Plug("t1", "Thermo", {0x00, 0x00, 0x17, 0x08, 0x55, 0xAA, 0x00, 0x00, 0x00});
    clock.Steady += form->Cycle.TimerGetTemp->Interval();
    form->Cycle.TimerGetTemp->CheckDue();
    AwaitRead();
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin\nТекущая температура: 23.50°C");
    // The text above has 37 characters, well under the limit checked here, even with the name and
    // a line break in front.
    EXPECT_LT(form->TrayIcon->Hint().size(), 63);
}

struct StartState {
    const char* AutoHide;
    bool Enabled;
    uint32_t Interval;
};

class TrayAtStart : public Tray, public ::testing::WithParamInterface<StartState> {};

// The setting is in seconds and the interval in milliseconds, so 5 gives 5000. 0 leaves the timer
// off at 1000, and -1 turns it on with that same single second.
TEST_P(TrayAtStart, AutoHideTimerIsSetFromTheSetting) {
    StartWithAutoHide(GetParam().AutoHide);
    EXPECT_EQ(form->TimerAutoHide->Enabled(), GetParam().Enabled);
    EXPECT_EQ(form->TimerAutoHide->Interval(), GetParam().Interval);
}

INSTANTIATE_TEST_SUITE_P(AutoHide, TrayAtStart,
                         ::testing::Values(StartState{"0", false, 1000}, StartState{"5", true, 5000},
                                           StartState{"-1", true, 1000}, StartState{"3600", true, 3600000}));

TEST_F(Tray, AutoHideZeroNeverHidesAndRestoringStartsNoTimer) {
    StartWithAutoHide("0");
    At(3'600'000);
    EXPECT_TRUE(Shown());

    // With auto-hide off, minimising still hides the window to the tray.
    form->setWindowState(Qt::WindowMinimized);
    Deliver();
    EXPECT_FALSE(Shown());

    DoubleClickIcon();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->TimerAutoHide->Enabled());

    // Hidden again directly, so that the menu's Restore is tried from the same state as the
    // double-click was.
    form->TrayIcon->HideApplication();
    Choose(form->TrayPopupMenuRestore);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->TimerAutoHide->Enabled());
}

TEST_F(Tray, AutoHideFiveHidesEveryFiveSecondsCountedFromTheLastShow) {
    StartWithAutoHide("5");
    At(3000);
    form->TemperatureChartClick(form.get());  // using the window does not postpone the hide
    At(4999);
    EXPECT_TRUE(Shown());
    At(5000);
    EXPECT_FALSE(Shown());

    At(7000);
    // Showing the window starts the countdown afresh: 7000 + 5000 = 12000. A timer still counting
    // from the hide at 5000 would tick at 10000, and the window would be gone by 11999.
    DoubleClickIcon();
    At(11999);
    EXPECT_TRUE(Shown());
    At(12000);
    EXPECT_FALSE(Shown());
    At(17000);  // a tick while hidden changes nothing visible
    EXPECT_FALSE(Shown());
    EXPECT_EQ(form->TimerAutoHide->Interval(), 5000u);

    At(18000);
    // The tick at 17000 would lead to one at 22000; still being shown at 22999 proves that the
    // menu restarts the countdown too.
    Choose(form->TrayPopupMenuRestore);
    At(22999);
    EXPECT_TRUE(Shown());
    At(23000);
    EXPECT_FALSE(Shown());
}

TEST_F(Tray, AutoHideMinusOneHidesOnceAfterOneSecond) {
    StartWithAutoHide("-1");
    At(999);
    EXPECT_TRUE(Shown());
    // The first tick hides the window and then stretches the interval, while the timer itself
    // stays on.
    At(1000);
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(form->TimerAutoHide->Enabled());
    EXPECT_EQ(form->TimerAutoHide->Interval(), OneHideOnlyPeriod);

    DoubleClickIcon();
    At(3'600'000);
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(form->TimerAutoHide->Enabled());  // the double-click leaves the long period running
    // The 64-bit type matters: 1000 + 4294966296 is exactly 2^32, which would wrap to 0 in 32 bits
    // and set the clock back to the start. The long period counts from the hide at 1000, not from
    // the double-click.
    At(1000 + int64_t{OneHideOnlyPeriod} - 1);
    EXPECT_TRUE(Shown());
    At(1000 + int64_t{OneHideOnlyPeriod});
    EXPECT_FALSE(Shown());

    // Unlike the double-click, the menu's Restore turns the timer off under -1, so no second hide
    // follows.
    Choose(form->TrayPopupMenuRestore);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->TimerAutoHide->Enabled());
}

TEST_F(Tray, AutoHideMinusOneRestoreWithinTheFirstSecondPreventsTheHide) {
    StartWithAutoHide("-1");
    At(500);
    // Restoring while the first second still runs stops the timer before it has ticked once; the
    // moments below, up to twice the long period, then find nothing due.
    Choose(form->TrayPopupMenuRestore);
    At(1000);
    At(int64_t{OneHideOnlyPeriod} * 2);
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->TimerAutoHide->Enabled());
}

class TrayDoubleClickWhileShown : public Tray, public ::testing::WithParamInterface<const char*> {};

TEST_P(TrayDoubleClickWhileShown, LeavesTheWindowShown) {
    StartWithAutoHide(GetParam());
    // Before the earliest hide of the three settings, which is at 1000 for -1, so the double-click
    // meets a window still shown and must not toggle it away.
    At(500);
    DoubleClickIcon();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->isMinimized());
}

INSTANTIATE_TEST_SUITE_P(AutoHide, TrayDoubleClickWhileShown, ::testing::Values("0", "5", "-1"));

TEST_F(Tray, OnlyADoubleClickShowsTheApplication) {
    StartWithAutoHide("0");
    form->TrayIcon->HideApplication();
    // On this kind of tray a single click does nothing; on a D-Bus host, as the next test shows,
    // Trigger is what restores.
    for (auto single : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick})
        Activate(single);
    EXPECT_FALSE(Shown());

    DoubleClickIcon();
    EXPECT_TRUE(Shown());
}

TEST_F(Tray, OnADBusHostItsActivationRestoresAsTheDoubleClickDoes) {
    // Set before the start, so that the icon is made for a D-Bus host from the beginning.
    tray.DBus = true;
    StartWithAutoHide("5");
    At(5000);
    ASSERT_FALSE(Shown());
    for (auto other : {QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick})
        Activate(other);
    EXPECT_FALSE(Shown());

    At(7000);
    Activate(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(Shown());
    At(11999);  // the countdown started afresh
    EXPECT_TRUE(Shown());
    At(12000);
    EXPECT_FALSE(Shown());
}

struct FirstHide {
    const char* AutoHide;
    int64_t At;
};

class TrayWithoutNotificationArea : public Tray, public ::testing::WithParamInterface<FirstHide> {};

TEST_P(TrayWithoutNotificationArea, NothingHidesUntilOneAppears) {
    // Without a notification area a hidden window would leave no icon to bring it back by, so
    // neither the timer nor minimising may hide it.
    tray.Shows = false;
    StartWithAutoHide(GetParam().AutoHide);
    At(GetParam().At);
    EXPECT_TRUE(Shown());
    form->showMinimized();
    Deliver();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(form->isMinimized());  // as any window minimises: its task-bar entry stays

    tray.Shows = true;
    // The window is still minimised from the step above; it has to be brought back first, so that
    // the next minimise is a real change.
    form->TrayIcon->ShowApplication();
    form->showMinimized();
    Deliver();
    EXPECT_FALSE(Shown());
}

// The names use the index because a minus sign, as in -1, is not allowed in a test name.
INSTANTIATE_TEST_SUITE_P(AutoHide, TrayWithoutNotificationArea,
                         ::testing::Values(FirstHide{"-1", 1000}, FirstHide{"5", 5000}, FirstHide{"0", 3'600'000}),
                         [](const auto& info) { return "AutoHide" + std::to_string(info.index); });

TEST_F(Tray, MenuItemsAreToldApartBySender) {
    StartWithAutoHide("5");
    At(5000);
    ASSERT_FALSE(Shown());

    form->Tray_PopupMenu(form->TrayPopupMenu);
    // About must open its box without bringing the hidden window back or closing it.
    Choose(form->TrayPopupMenuAbout);
    EXPECT_FALSE(Shown());
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
    EXPECT_EQ(boxes.Shown[0].Text, "Автор: Ilya Varensky\nMail: korvelin@varensky.name\nВерсия : 0002");
    EXPECT_FALSE(boxes.Shown[0].Error);
    EXPECT_TRUE(form->InstanceAtom.Held());

    Choose(form->TrayPopupMenuRestore);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(boxes.Shown.size(), 1u);

    form->TrayIcon->HideApplication();
    Choose(form->TrayPopupMenuExit);
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(form->InstanceAtom.Held());  // the window was closed: FormClose released the mark
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

struct Minimise {
    const char* Name;
    // A plain function pointer is enough, as the lambdas given below capture nothing.
    void (*Apply)(QWidget&);
};

class TrayMinimised : public Tray, public ::testing::WithParamInterface<Minimise> {};

TEST_P(TrayMinimised, HidesAndShowingBringsTheWindowBackAsItWas) {
    StartWithAutoHide("0");
    form->setGeometry(40, 50, 400, 300);
    form->TemperatureChartClick(form.get());
    // Taken after the click that opens the chart, so a change of size made by it is already
    // included in what must come back.
    const QRect geometry = form->geometry();

    GetParam().Apply(*form);
    Deliver();
    EXPECT_FALSE(Shown());
    // Hiding by minimising must not start the timer when auto-hide is 0.
    EXPECT_FALSE(form->TimerAutoHide->Enabled());

    form->TrayIcon->ShowApplication();
    Deliver();
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(form->isMinimized());
    EXPECT_EQ(form->geometry(), geometry);
    EXPECT_TRUE(form->Chart->isVisible());
}

// By a change of state, as the window manager reports a minimise, and the way Qt minimises a
// window itself, which shows it again right after the change of state.
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayMinimised,
    ::testing::Values(Minimise{"StateChange", [](QWidget& window) { window.setWindowState(Qt::WindowMinimized); }},
                      Minimise{"ShowMinimized", [](QWidget& window) { window.showMinimized(); }}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
