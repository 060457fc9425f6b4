#include "util/FormFixture.h"

#include "chart/Chart.h"
#include "hid/HidDevice.h"
#include "os/Timer.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/TrayIcon.h"

#include <cerrno>

namespace {

class Selection : public FormTest {
protected:
    QStringList Edits() const {
        return {form->ProductName->text(), form->VendorName->text(), form->ProductID->text(), form->VendorID->text()};
    }
    bool EditsEnabled() const {
        return form->ProductName->isEnabled() && form->VendorName->isEnabled() && form->ProductID->isEnabled() &&
               form->VendorID->isEnabled();
    }
    bool Watching() const { return form->Cycle.TimerGetTemp->Enabled(); }
    // One of several identical thermometers, told apart only by the port it is plugged into.
    SimulatedHid::Sensor& PlugAt(const std::string& id, const QString& port) {
        SimulatedHid::Sensor sensor;
        sensor.Product = "Thermo";
        sensor.Vendor = "Acme";
        sensor.VendorId = 5824;
        sensor.ProductId = 1503;
        sensor.Port = port;
        SimulatedHid::Sensor& plugged = hid->Plug(id, std::move(sensor));
        Deliver();
        return plugged;
    }
};

TEST_F(Selection, AttachesTheFirstDeviceWhenEveryFilterIsAStar) {
    Start();
    EXPECT_EQ(Edits(), QStringList({"*", "*", "*", "*"}));
    EXPECT_FALSE(EditsEnabled());

    form->Cycle.LastStamp = "stale";
    form->Cycle.CounterTicks = 4;
    SimulatedHid::Sensor& sensor = Plug("s1");
    sensor.Feature = 9;

    EXPECT_TRUE(Watching());
    ASSERT_NE(form->Cycle.Device, nullptr);
    EXPECT_EQ(sensor.Opens, 1);
    EXPECT_EQ(form->Cycle.FeatureLength, 9);
    EXPECT_EQ(form->Cycle.CounterTicks, 0u);
    EXPECT_TRUE(form->Cycle.LastStamp.isEmpty());
    EXPECT_EQ(Edits(), QStringList({"Thermo", "Acme", "1503", "5824"}));
    EXPECT_TRUE(EditsEnabled());
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    EXPECT_EQ(form->Temperature->FontSize(), 20);
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin");
}

TEST_F(Selection, FiltersCompareWholeTextsExactly) {
    struct Case {
        const char* Ini;
        bool Attaches;
    };
    const Case cases[] = {
        {"[HID]\nProductName=Thermo\nVendorName=Acme\nProductID=1503\nVendorID=5824\n", true},
        {"[HID]\nProductName=thermo\n", false},       // case matters
        {"[HID]\nProductName=\"Thermo \"\n", false},  // blanks matter
        {"[HID]\nProductName=Ther*\n", false},        // an asterisk inside a word is a plain character
        {"[HID]\nVendorID=0x16C0\n", false},          // ids compare as decimal text
        {"[HID]\nVendorID=05824\n", false},
        {"[HID]\nVendorID=+5824\n", false},
        {"[HID]\nProductID=1503\n", true},
        {"[HID]\nProductName=\n", false},  // empty only matches an empty product string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ini);
        form.reset();
        WriteSettings(c.Ini);
        Start();
        const SimulatedHid::Sensor& sensor = Plug("s1");
        EXPECT_EQ(Watching(), c.Attaches);
        EXPECT_EQ(sensor.Opens, c.Attaches ? 1 : 0) << "a device that does not match is never opened";
    }
}

TEST_F(Selection, APortFilterComparesTheWholePortBesideTheOtherFour) {
    const struct {
        const char* Ini;
        const char* Port;  // the device's; empty: not on a USB port (uhid, Bluetooth)
        bool Attaches;
    } cases[] = {
        {"", "1-1.2", true},
        {"", "", true},
        {"[HID]\nPort=*\n", "", true},
        {"[HID]\nPort=1-1.2\n", "1-1.2", true},
        {"[HID]\nPort=1-1.2\n", "1-1.2.3", false},  // behind a hub in that port
        {"[HID]\nPort=1-1.2\n", "1-1", false},
        {"[HID]\nPort=1-1.2\n", "2-1.2", false},
        {"[HID]\nPort=1-1.2\n", "", false},
        {"[HID]\nPort=\n", "", false},  // an empty port is no port, not the lack of one
        {"[HID]\nPort=\"1-1.2 \"\n", "1-1.2", false},
        {"[HID]\nPort=1-1.2\nProductName=Other\n", "1-1.2", false},
        {"[HID]\nPort=1-1.2\nProductName=Thermo\n", "1-1.2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Ini) + " at \"" + c.Port + '"');
        form.reset();
        WriteSettings(c.Ini);
        Start();
        const SimulatedHid::Sensor& sensor = PlugAt("s1", QString::fromLatin1(c.Port));
        EXPECT_EQ(Watching(), c.Attaches);
        EXPECT_EQ(sensor.Opens, c.Attaches ? 1 : 0);
    }
}

TEST_F(Selection, AChosenPortStaysTheFilterAndFollowsTheSensorInIt) {
    WriteSettings("[HID]\nPort=1-2\n");
    Start();
    SimulatedHid::Sensor& fridge = PlugAt("fridge", "1-1");
    EXPECT_FALSE(Watching());
    SimulatedHid::Sensor& freezer = PlugAt("freezer", "1-2");
    ASSERT_TRUE(Watching());
    EXPECT_EQ(form->Cycle.Device->PhysicalDeviceObjectName(), freezer.Identity);
    EXPECT_EQ(Edits(), QStringList({"Thermo", "Acme", "1503", "5824"}));  // the window shows what it always did
    EXPECT_EQ(form->Cycle.Filters.Port, "1-2");

    Unplug("fridge");
    Unplug("freezer");
    EXPECT_FALSE(Watching());
    SimulatedHid::Sensor& movedFreezer = PlugAt("freezer", "1-1");
    EXPECT_FALSE(Watching());
    SimulatedHid::Sensor& movedFridge = PlugAt("fridge", "1-2");
    ASSERT_TRUE(Watching());
    EXPECT_EQ(form->Cycle.Device->PhysicalDeviceObjectName(), movedFridge.Identity);
    EXPECT_EQ(movedFreezer.Opens, 0);
    EXPECT_EQ(fridge.Opens, 0);
}

TEST_F(Selection, AStarPatternMatchesOnlyThatVeryText) {
    WriteSettings("[HID]\nProductName=Ther*\n");
    Start();
    Plug("s1", "Ther*");
    EXPECT_TRUE(Watching());
}

TEST_F(Selection, AfterAnAttachOnlyADeviceWithTheSameValuesReplacesIt) {
    Start();
    SimulatedHid::Sensor& first = Plug("s1");
    Plug("other", "Keyboard");
    EXPECT_EQ(form->Cycle.Device->GetProductName(), "Thermo");

    SimulatedHid::Sensor& twin = Plug("s2");
    EXPECT_EQ(twin.Opens, 1);
    EXPECT_EQ(first.Closes, 0);  // the replaced device stays open until it leaves
    const QString twinName = form->Cycle.Device->PhysicalDeviceObjectName();
    EXPECT_EQ(twinName, twin.Identity);

    Unplug("s1");  // not the watched one any more
    EXPECT_TRUE(Watching());
    Unplug("s2");
    EXPECT_FALSE(Watching());
    EXPECT_EQ(form->Cycle.Device, nullptr);
}

TEST_F(Selection, RemovalOfTheWatchedDeviceStopsReading) {
    Start();
    SimulatedHid::Sensor& sensor = Plug("s1");
    Tick();
    Tick();
    ASSERT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));

    Unplug("s1");
    EXPECT_FALSE(Watching());
    EXPECT_EQ(form->Cycle.Device, nullptr);
    EXPECT_EQ(sensor.Closes, 1);
    EXPECT_EQ(form->Cycle.CounterTicks, 0u);
    EXPECT_TRUE(form->Cycle.LastStamp.isEmpty());
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));
    EXPECT_EQ(form->Temperature->FontSize(), 20);
    EXPECT_EQ(form->TrayIcon->Hint(), "Korvelin");
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_FALSE(EditsEnabled());
    EXPECT_EQ(Edits(), QStringList({"Thermo", "Acme", "1503", "5824"}));

    Plug("s1");  // the same sensor again
    EXPECT_TRUE(Watching());
}

TEST_F(Selection, RemovalOfAnUnwatchedDeviceChangesNothing) {
    WriteSettings("[HID]\nProductName=Thermo\n");
    Start();
    Plug("keyboard", "Keyboard");
    Unplug("keyboard");  // nothing watched
    EXPECT_FALSE(Watching());
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));

    Plug("s1");
    Tick();
    Plug("mouse", "Mouse");
    Unplug("mouse");
    EXPECT_TRUE(Watching());
    EXPECT_EQ(form->Cycle.Device->GetProductName(), "Thermo");
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("23.50°C"));
}

TEST_F(Selection, AttachAfterReadingsKeepsTheHintUntilTheNextReading) {
    Start();
    Plug("s1");
    Tick();
    ASSERT_EQ(form->Temperature->FontSize(), 40);
    ASSERT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура 23.50°C"));
    Plug("s2");
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("Соединение..."));
    EXPECT_EQ(form->Temperature->FontSize(), 20);
    EXPECT_EQ(form->Chart->TitleLine(), QStringLiteral("Текущая температура"));
    EXPECT_EQ(form->TrayIcon->Hint(), QStringLiteral("Korvelin\nТекущая температура: 23.50°C"));
}

TEST_F(Selection, DevicesPresentBeforeTheWindowMeetTheFiltersOfTheSettings) {
    WriteSettings("[HID]\nProductName=Thermo\n");
    SimulatedHid::Sensor *keyboard = nullptr, *thermometer = nullptr, *mouse = nullptr;
    Start(nullptr, [&](SimulatedHid& present) {
        SimulatedHid::Sensor device;
        device.Product = "Keyboard";
        keyboard = &present.Plug("keyboard", device);
        device.Product = "Thermo";
        device.Report = {0, 0, 23, 8, 0x55, 0xAA, 0, 0, 0};
        thermometer = &present.Plug("s1", device);
        device.Product = "Mouse";
        mouse = &present.Plug("mouse", device);
    });
    EXPECT_TRUE(Watching());
    EXPECT_EQ(form->Cycle.Device->PhysicalDeviceObjectName(), thermometer->Identity);
    EXPECT_EQ(thermometer->Opens, 1);
    EXPECT_EQ(keyboard->Opens, 0);
    EXPECT_EQ(mouse->Opens, 0);
    EXPECT_EQ(Edits(), QStringList({"Thermo", "", "0", "0"}));
}

TEST_F(Selection, ADeviceTheSystemRefusesIsSkippedWithoutAWord) {
    WriteSettings("[HID]\nProductName=Thermo\n");
    Start();
    testing::internal::CaptureStderr();
    SimulatedHid::Sensor refused;
    refused.Product = "Thermo";
    refused.Refusal = EACCES;
    hid->Plug("s1", refused);
    Deliver();
    Plug("keyboard", "Keyboard");  // a second look at the refused one
    EXPECT_FALSE(Watching());
    EXPECT_EQ(form->Temperature->Caption(), QStringLiteral("нет USB-датчика"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
