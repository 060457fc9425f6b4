#include "util/FormFixture.h"

#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/Timer.h"

#include <QCloseEvent>

namespace {

class Startup : public FormTest {};

TEST_F(Startup, StartsWithItsFieldsInPlace) {
    Start();
    EXPECT_TRUE(form->InstanceAtom.Held());
    EXPECT_EQ(form->WorkDir, QFile::encodeName(workDir).toStdString());
    EXPECT_EQ(form->FeatureLength, 9);
    EXPECT_EQ(form->CounterTicks, 0u);
    EXPECT_EQ(form->GetTempMs, 2000);
    EXPECT_EQ(form->Counter, 30u);
    EXPECT_EQ(form->AutoHide, -1);
    EXPECT_EQ(form->SeriesCount, 5);
    EXPECT_EQ(form->Device, nullptr);
    EXPECT_FALSE(form->TimerGetTemp->Enabled());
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

    TFormMain second(Environment{std::move(secondHid), markDir.path(), [] { return currentWorkDir; }});
    Deliver();

    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
    EXPECT_EQ(boxes.Shown[0].Text, QStringLiteral("Программа уже запущена!"));
    EXPECT_FALSE(boxes.Shown[0].Error);
    EXPECT_TRUE(Application::Terminated());
    EXPECT_FALSE(second.InstanceAtom.Held());
    EXPECT_EQ(second.Device, nullptr);
    EXPECT_EQ(plugged.Opens, 0);
    EXPECT_EQ(plugged.Reads, 0);
    EXPECT_TRUE(form->InstanceAtom.Held());
}

TEST_F(Startup, ClosingReleasesTheMarkSoANewStartSucceeds) {
    Start();
    form->close();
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
    form->TimerGetTempTimer(form->TimerGetTemp);
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
}

TEST_F(Startup, AnExceptionInAHandlerIsShownAndTheProgramGoesOn) {
    Start();
    Application::Guard([] { throw std::runtime_error("device gone"); });
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_TRUE(boxes.Shown[0].Error);
    EXPECT_EQ(boxes.Shown[0].Caption, "Korvelin");
    EXPECT_EQ(boxes.Shown[0].Text, "device gone");
}

}  // namespace
