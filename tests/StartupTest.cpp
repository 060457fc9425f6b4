/*
 * Starts and closes the program's window on simulated hardware and checks what it holds and shows.
 * The fixture's Start builds the first window; some tests then build a second TFormMain by hand,
 * from an Environment with a HID backend, the mark folders and a callback giving the working
 * folder, and that choice decides what can refuse it. Deliver lets pending events run before the
 * checks. Message boxes end up in boxes.Shown, which outlives a window, so the tests that loop
 * clear it each round.
 */
#include "util/FormFixture.h"

#include "os/Timer.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <algorithm>
#include <utility>

namespace {

class Startup : public FormTest {
protected:
    // The folder callback given to the second window captures nothing, so its folder has to be in
    // static storage, set before that window is built.
    static inline std::string secondFolder;
};

TEST_F(Startup, StartsWithItsFieldsInPlace) {
    Start();
    EXPECT_TRUE(form->InstanceAtom.Held());
    EXPECT_EQ(form->Cycle.WorkDir, QFile::encodeName(workDir).toStdString());
    EXPECT_EQ(form->Cycle.FeatureLength, 9);
    EXPECT_EQ(form->Cycle.CounterTicks, 0u);
    EXPECT_EQ(form->Cycle.GetTempMs, 2000);
    EXPECT_EQ(form->Cycle.Counter, 30u);
    EXPECT_EQ(form->AutoHide, -1);
    EXPECT_EQ(form->SeriesCount, 5);
    EXPECT_EQ(form->Cycle.Device, nullptr);
    // With no sensor plugged in there is no device, so the reading timer stays off and the label
    // says that the USB sensor is missing.
    EXPECT_FALSE(form->Cycle.TimerGetTemp->Enabled());
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(Startup, ASecondInstanceIsRefusedAndTouchesNoDevice) {
    Start();
    auto secondHid = std::make_unique<SimulatedHid>();
    SimulatedHid* sensors = secondHid.get();
    SimulatedHid::Sensor sensor;
    sensor.Report = {0, 0, 23, 8, 0x55, 0xAA};
    SimulatedHid::Sensor& plugged = sensors->Plug("s1", sensor);
    // The device notice arrives while the refusal is on screen.
    boxes.DuringMessage = [] { QCoreApplication::processEvents(); };

    // The backend is moved into the window, so plugged, which refers into it, is read only while
    // second is in scope. The mark folder and the working folder are both the fixture's here; the
    // next test changes them separately.
    TFormMain second(Environment{std::move(secondHid), {markDir.path()}, [] { return currentWorkDir; }});
    Deliver();

    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
    EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("Программа уже запущена!"));
    EXPECT_FALSE(boxes.Shown[0].Error);
    EXPECT_TRUE(Application::Terminated());
    EXPECT_FALSE(second.InstanceAtom.Held());
    EXPECT_EQ(second.Cycle.Device, nullptr);
    EXPECT_EQ(plugged.Opens, 0);
    EXPECT_EQ(plugged.Reads, 0);
    // A refusal must not release the mark of the window that was there first.
    EXPECT_TRUE(form->InstanceAtom.Held());
}

// A second window with its instance mark in a place of its own, as another user's or one started
// beside a service: the folder it works in is what refuses it, with the same box, and nothing of it
// stays behind; in another folder it runs.
TEST_F(Startup, AWindowWithItsOwnMarkIsRefusedInTheSameFolderOnly) {
    struct Case {
        const char* Name;
        QString Folder;
        bool Refused;
    };
    QTemporaryDir elsewhere, links;
    const QString link = links.filePath("work");
    // Without the link the second case would no longer name the first window's folder by another
    // path, so the test stops here.
    ASSERT_TRUE(QFile::link(workDir, link));
    const Case cases[] = {
        {"the same folder", workDir, true},
        {"the same folder through a symbolic link", link, true},
        {"another folder", elsewhere.path(), false},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir ownMark;
        chmod(QFile::encodeName(ownMark.path()).constData(), 0700);
        secondFolder = QFile::encodeName(c.Folder).toStdString();
        // Both the boxes and the termination flag carry over from the case before. Uncleared, the
        // two refusals would make the last case, which must run, look terminated as well.
        boxes.Shown.clear();
        Application::ClearTermination();
        auto secondHid = std::make_unique<SimulatedHid>();
        SimulatedHid::Sensor sensor;
        sensor.Report = {0, 0, 23, 8, 0x55, 0xAA};
        SimulatedHid::Sensor& plugged = secondHid->Plug("s1", sensor);
        {
            // The inner block destroys the second window before the checks after it, which see
            // that neither its refusal nor its end took the mark or the folder lock from the
            // first.
            TFormMain second(Environment{std::move(secondHid), {ownMark.path()}, [] { return secondFolder; }});
            Deliver();

            EXPECT_EQ(Application::Terminated(), c.Refused);
            EXPECT_EQ(second.InstanceAtom.Held(), !c.Refused);
            EXPECT_EQ(second.WorkDirLock.Held(), !c.Refused);
            EXPECT_EQ(plugged.Opens, c.Refused ? 0 : 1);
            if (c.Refused) {
                ASSERT_EQ(boxes.Shown.size(), 1u);
                EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
                EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("Программа уже запущена!"));
                // Asked while the refused window still exists: a mark it had kept in its own
                // folder would make this outcome something other than Added.
                InstanceMark left;
                EXPECT_EQ(left.Add({ownMark.path()}, InstanceMarkName), InstanceMark::Outcome::Added)
                    << "the refused window kept its own mark";
            } else {
                EXPECT_TRUE(boxes.Shown.empty());
            }
        }
        EXPECT_TRUE(form->InstanceAtom.Held());
        EXPECT_TRUE(form->WorkDirLock.Held());
    }
}

// The events a window received, by type.
class EventLog : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        Types.push_back(event->type());
        // False lets the event go on to the window, so the log watches without changing what
        // happens.
        return false;
    }
    bool Saw(QEvent::Type type) const { return std::ranges::find(Types, type) != Types.end(); }
    std::vector<QEvent::Type> Types;
};

// While its box is open, the refused start's icon is clicked and every item of its menu chosen: none
// may show its window, open a box or close the window (which would run FormClose).
TEST_F(Startup, ARefusedInstanceAnswersNeitherItsIconNorItsMenu) {
    Start();
    for (const bool dbus : {false, true}) {
        SCOPED_TRACE(dbus ? "D-Bus tray" : "X11 tray");
        tray.DBus = dbus;
        EventLog events;
        bool asked = false;
        boxes.Shown.clear();
        boxes.DuringMessage = [this, &events, &asked] {
            // The first call sets the flag and goes on; a box opened by the clicks below comes
            // back here and returns at once, so it is counted in boxes.Shown without clicking
            // everything again.
            if (std::exchange(asked, true))
                return;  // a box the refused start must not have opened
            TFormMain* refused = nullptr;
            // The lambda is set before second is declared, so it can't name that window and looks
            // for a TFormMain other than the fixture's.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* other = dynamic_cast<TFormMain*>(window); other && other != form.get())
                    refused = other;
            // A failed ASSERT leaves only this lambda; the test itself runs on with the failure
            // recorded.
            ASSERT_NE(refused, nullptr);
            refused->installEventFilter(&events);
            // Both reasons are sent on both kinds of tray, because a D-Bus host restores on
            // Trigger and the other on DoubleClick.
            for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick})
                emit refused->TrayIcon->Icon().activated(reason);
            for (QAction* item :
                 {refused->TrayPopupMenuRestore, refused->TrayPopupMenuAbout, refused->TrayPopupMenuExit})
                item->trigger();
            QCoreApplication::processEvents();
        };

        TFormMain second(
            Environment{std::make_unique<SimulatedHid>(), {markDir.path()}, [] { return currentWorkDir; }});
        Deliver();

        EXPECT_EQ(boxes.Shown.size(), 1u);  // the refusal, and no About
        EXPECT_FALSE(events.Saw(QEvent::Show));
        EXPECT_FALSE(events.Saw(QEvent::Close));
        EXPECT_FALSE(second.isVisible());
        EXPECT_TRUE(form->InstanceAtom.Held());
    }
}

TEST_F(Startup, ClosingReleasesTheMarkSoANewStartSucceeds) {
    Start();
    form->close();
    // Checked before the next Start, so it is the closing itself that has to release the mark.
    EXPECT_FALSE(form->InstanceAtom.Held());
    Start();
    EXPECT_TRUE(form->InstanceAtom.Held());
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(Startup, ClosingWithADeviceClosesItOnceAndLaterTicksReadNothing) {
    Start();
    SimulatedHid::Sensor& sensor = Plug("s1");
    form->close();
    EXPECT_EQ(sensor.Closes, 1);
    EXPECT_FALSE(sensor.Open);
    // The label still shows the connecting text it had before any reading; a tick that read the
    // sensor after the close would have replaced it with a temperature.
    Tick();
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
}

TEST_F(Startup, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    Start();
    // Guard has to catch the exception itself: one that left it would fail the test here. The box
    // carries the exception's text and, unlike the refusal, is marked as an error.
    Application::Guard([] { throw std::runtime_error("device gone"); });
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Error);
    EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
    EXPECT_EQ(boxes.Shown[0].Text, "device gone");
}

}  // namespace
