// The hidraw controller against the kernel's own HID stack: virtual USB thermometers made through
// uhid, or USB devices on dummy_hcd's virtual bus, come and go while a controller watches, as they
// would on a user's machine. Runs as root inside a guest with systemd-udevd, whose rules (set by the
// rig) open sensors with product id SharedProductId to every user.
#include "simulation/UhidSensor.h"
#include "simulation/UsbGadgetSensor.h"

#include "hid/HidDeviceController.h"
#include "hid/HidrawBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

const std::vector<uint8_t> Report23_50 = {0x00, 0x00, 23, 8, 0x55, 0xAA, 0x00, 0x00, 0x00};
constexpr uint16_t SharedProductId = 1504;
constexpr uid_t Nobody = 65534;

UhidSensor::Identity Thermometer(const std::string& product, uint16_t feature = 9, uint16_t productId = 1503) {
    return {product, 5824, productId, feature, {}};
}

// While it lives, this process is an ordinary user's: the controller's checks of what it may open
// look at the real user, not only the effective one. Root stays the saved user, to come back.
class AsNobody {
public:
    AsNobody() { Switch(Nobody); }
    ~AsNobody() { Switch(0); }

    // Root again for as long as it lives, for what only root may do (making uhid devices).
    class Root {
    public:
        Root() { Switch(0); }
        ~Root() { Switch(Nobody); }
    };

private:
    static void Switch(uid_t to) {
        if (to != 0 && (setresgid(to, to, 0) != 0 || setresuid(to, to, 0) != 0))
            throw std::runtime_error("cannot become nobody");
        if (to == 0 && (setresuid(0, 0, 0) != 0 || setresgid(0, 0, 0) != 0))
            throw std::runtime_error("cannot become root again");
    }
};

bool Udevadm(const QStringList& arguments) { return QProcess::execute(QStringLiteral("udevadm"), arguments) == 0; }

// While it lives, udev handles no event: what the kernel does meanwhile waits in udev's queue, and
// udev's database still holds the entries of the devices that left.
class UdevPaused {
public:
    UdevPaused() {
        if (!Udevadm({QStringLiteral("control"), QStringLiteral("--stop-exec-queue")}))
            throw std::runtime_error("cannot pause udev");
    }
    ~UdevPaused() { Udevadm({QStringLiteral("control"), QStringLiteral("--start-exec-queue")}); }
};

// Virtual sensors, answered from a thread of their own: a feature read waits in the kernel until
// the device replies, and the test's own thread is the one reading.
class VirtualSensors {
public:
    void Plug(const UhidSensor::Identity& identity) {
        auto sensor = std::make_unique<UhidSensor>(identity);
        sensor->SetReport(Report23_50);
        std::scoped_lock lock(mutex_);
        sensors_[identity.Product] = std::move(sensor);
    }
    void Plug(const std::string& product) { Plug(Thermometer(product)); }
    void Unplug(const std::string& product) {
        std::scoped_lock lock(mutex_);
        sensors_.erase(product);
    }
    void SetFailing(const std::string& product, bool failing) {
        std::scoped_lock lock(mutex_);
        sensors_.at(product)->SetFailing(failing);
    }

private:
    void Serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            std::vector<pollfd> watched;
            {
                std::scoped_lock lock(mutex_);
                for (auto& [product, sensor] : sensors_)
                    watched.push_back({sensor->Fd(), POLLIN, 0});
            }
            poll(watched.data(), watched.size(), 20);
            std::scoped_lock lock(mutex_);
            for (auto& [product, sensor] : sensors_)
                sensor->Serve();
        }
    }

    std::mutex mutex_;
    std::map<std::string, std::unique_ptr<UhidSensor>> sensors_;
    std::jthread server_{[this](const std::stop_token& stop) { Serve(stop); }};  // stops first
};

// A USB thermometer on dummy_hcd's bus, answered from a thread of its own for the same reason.
class ServedUsbSensor {
public:
    explicit ServedUsbSensor(const SensorIdentity& identity) : sensor_(identity) {
        std::scoped_lock lock(mutex_);
        sensor_.SetReport(Report23_50);
    }
    void SetFailing(bool failing) {
        std::scoped_lock lock(mutex_);
        sensor_.SetFailing(failing);
    }

private:
    void Serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pollfd watched{sensor_.Fd(), POLLIN, 0};
            poll(&watched, 1, 20);
            std::scoped_lock lock(mutex_);
            sensor_.Serve();
        }
    }

    std::mutex mutex_;
    UsbGadgetSensor sensor_;
    std::jthread server_{[this](const std::stop_token& stop) { Serve(stop); }};  // stops first
};

struct Notice {
    bool Arrival;
    QString Product, Identity;
    HidDevice* Device;
};

struct Refusal {
    QString Product, Node;
    int Error;
    bool operator==(const Refusal&) const = default;
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.Product.toStdString() << " at " << refusal.Node.toStdString() << ": errno " << refusal.Error;
}

// A hidraw controller and what it reported, limited to this test's sensors.
class Watcher {
public:
    Watcher() : controller_(std::make_unique<HidrawBackend>()) {
        controller_.OnArrival = [this](HidDevice& device) { Note(true, device); };
        controller_.OnRemoval = [this](HidDevice& device) { Note(false, device); };
        controller_.OnRefusal = [this](const HidRefusal& refusal) {
            if (refusal.Device->GetProductName().startsWith(QLatin1String("Korvelin Test")))
                refusals_.push_back({refusal.Device->GetProductName(), refusal.Node, refusal.Error});
        };
    }

    const std::vector<Notice>& Notices() const { return notices_; }
    const std::vector<Refusal>& Refusals() const { return refusals_; }

    // Runs the event loop until the controller has reported count notices.
    bool WaitForNotices(size_t count) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (notices_.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return notices_.size() >= count;
    }
    // Runs the event loop until the controller has told count refusals: udev may still be setting up
    // a node made just before.
    bool WaitForRefusals(size_t count) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (refusals_.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return refusals_.size() >= count;
    }

private:
    void Note(bool arrival, HidDevice& device) {
        if (device.GetProductName().startsWith(QLatin1String("Korvelin Test")))
            notices_.push_back({arrival, device.GetProductName(), device.PhysicalDeviceObjectName(), &device});
    }

    std::vector<Notice> notices_;
    std::vector<Refusal> refusals_;
    HidDeviceController controller_;
};

// The node of a sensor, once the kernel has made it: uhid adds the device after the plug returns.
// Runs no events, so the controller does not look meanwhile.
QString NodeOf(const QString& product) {
    const QDeadlineTimer deadline(std::chrono::seconds(10));
    do {
        for (const HidrawListing& entry : ListHidrawDevices())
            if (entry.Device->GetProductName() == product)
                return entry.Node;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (!deadline.hasExpired());
    return {};
}

TEST(HidrawController, ReportsASensorPresentAtStartWithItsOwnValues) {
    VirtualSensors sensors;
    sensors.Plug("Korvelin Test A");
    Watcher watcher;
    ASSERT_TRUE(watcher.WaitForNotices(1));

    const Notice& arrival = watcher.Notices()[0];
    EXPECT_TRUE(arrival.Arrival);
    HidDevice& device = *arrival.Device;
    EXPECT_EQ(device.GetProductName(), "Korvelin Test A");
    EXPECT_EQ(device.GetVendorName(), "");  // uhid devices carry no manufacturer string
    EXPECT_EQ(device.VendorID(), 5824);
    EXPECT_EQ(device.ProductID(), 1503);
    EXPECT_EQ(device.FeatureReportByteLength(), 9);
}

TEST(HidrawController, ReadsTheFeatureReportAsTheUsbDriverFramesItAndFailsWhenTheDeviceDoes) {
    VirtualSensors sensors;
    sensors.Plug("Korvelin Test A");
    Watcher watcher;
    ASSERT_TRUE(watcher.WaitForNotices(1));
    HidDevice& device = *watcher.Notices()[0].Device;

    std::vector<uint8_t> buffer(20, 0);
    EXPECT_FALSE(device.GetFeature(buffer.data(), 9)) << "read before the device was opened";
    device.OpenFile();
    ASSERT_TRUE(device.GetFeature(buffer.data(), 9));
    std::vector<uint8_t> expected = Report23_50;
    expected.resize(20, 0);
    EXPECT_EQ(buffer, expected);

    sensors.SetFailing("Korvelin Test A", true);
    EXPECT_FALSE(device.GetFeature(buffer.data(), 9));
    sensors.SetFailing("Korvelin Test A", false);
    EXPECT_TRUE(device.GetFeature(buffer.data(), 9));

    // Unplugged but not yet reported gone: an ordinary failed read.
    sensors.Unplug("Korvelin Test A");
    EXPECT_FALSE(device.GetFeature(buffer.data(), 9));
    device.CloseFile();
}

TEST(HidrawController, ReportsASensorThatComesAndGoesWhileItRuns) {
    VirtualSensors sensors;
    Watcher watcher;
    QCoreApplication::processEvents();
    sensors.Plug("Korvelin Test A");
    ASSERT_TRUE(watcher.WaitForNotices(1));
    sensors.Unplug("Korvelin Test A");
    ASSERT_TRUE(watcher.WaitForNotices(2));

    const std::vector<Notice>& notices = watcher.Notices();
    EXPECT_TRUE(notices[0].Arrival);
    EXPECT_FALSE(notices[1].Arrival);
    EXPECT_EQ(notices[1].Identity, notices[0].Identity);
}

TEST(HidrawController, AQuickReplugOnTheSameNodeIsARemovalAndThenAnArrival) {
    VirtualSensors sensors;
    sensors.Plug("Korvelin Test A");
    Watcher watcher;
    ASSERT_TRUE(watcher.WaitForNotices(1));
    const QString nodeBefore = NodeOf("Korvelin Test A");

    // Both changes land before the controller looks again.
    sensors.Unplug("Korvelin Test A");
    sensors.Plug("Korvelin Test A");
    ASSERT_EQ(NodeOf("Korvelin Test A"), nodeBefore) << "the kernel did not reuse the node name";
    ASSERT_TRUE(watcher.WaitForNotices(3));

    const std::vector<Notice>& notices = watcher.Notices();
    EXPECT_FALSE(notices[1].Arrival);
    EXPECT_EQ(notices[1].Identity, notices[0].Identity);
    EXPECT_TRUE(notices[2].Arrival);
    EXPECT_NE(notices[2].Identity, notices[0].Identity);
}

TEST(HidrawController, TellsTwoSensorsApartAndLosesOnlyTheOneThatLeaves) {
    VirtualSensors sensors;
    Watcher watcher;
    QCoreApplication::processEvents();
    sensors.Plug("Korvelin Test A");
    sensors.Plug(Thermometer("Korvelin Test B", 33));
    ASSERT_TRUE(watcher.WaitForNotices(2));
    const std::vector<Notice>& notices = watcher.Notices();
    ASSERT_TRUE(notices[0].Arrival && notices[1].Arrival);
    EXPECT_NE(notices[0].Identity, notices[1].Identity);
    const Notice& a = notices[0].Product == "Korvelin Test A" ? notices[0] : notices[1];
    const Notice& b = notices[0].Product == "Korvelin Test B" ? notices[0] : notices[1];
    EXPECT_EQ(a.Device->FeatureReportByteLength(), 9);
    EXPECT_EQ(b.Device->FeatureReportByteLength(), 33);
    HidDevice& stays = *a.Device;
    const QString leavingIdentity = b.Identity;

    sensors.Unplug("Korvelin Test B");
    ASSERT_TRUE(watcher.WaitForNotices(3));
    // Had the other one been lost too, the same pass would have reported it.
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_FALSE(notices[2].Arrival);
    EXPECT_EQ(notices[2].Identity, leavingIdentity);

    std::vector<uint8_t> buffer(20, 0);
    stays.OpenFile();
    EXPECT_TRUE(stays.GetFeature(buffer.data(), 9));
    stays.CloseFile();
}

TEST(HidrawController, ReportsADeviceWithSeveralTopLevelCollectionsOnce) {
    // hidapi lists such a device once per collection.
    UhidSensor::Identity composite = Thermometer("Korvelin Test Composite");
    composite.Descriptor = ThermometerDescriptor(9);
    const std::vector<uint8_t> second = {0x06, 0x01, 0xFF, 0x09, 0x02, 0xA1, 0x01, 0x09,
                                         0x02, 0x75, 0x08, 0x95, 0x04, 0x81, 0x02, 0xC0};
    composite.Descriptor.insert(composite.Descriptor.end(), second.begin(), second.end());
    VirtualSensors sensors;
    sensors.Plug(composite);
    Watcher watcher;
    ASSERT_TRUE(watcher.WaitForNotices(1));
    QCoreApplication::processEvents();

    EXPECT_EQ(watcher.Notices().size(), 1u);
    EXPECT_EQ(watcher.Notices()[0].Device->FeatureReportByteLength(), 9);
}

TEST(HidrawController, ReportsOnlyWhatTheUserMayOpenAndASensorOnceItsRulesHaveRun) {
    VirtualSensors sensors;
    sensors.Plug("Korvelin Test Locked");
    const QString locked = NodeOf("Korvelin Test Locked");
    AsNobody user;
    Watcher watcher;
    QCoreApplication::processEvents();  // the controller's first report of what is present
    EXPECT_TRUE(watcher.Notices().empty()) << "a node only root may open was reported";
    ASSERT_TRUE(watcher.WaitForRefusals(1));
    const std::vector<Refusal> refusals = {{"Korvelin Test Locked", locked, EACCES}};
    EXPECT_EQ(watcher.Refusals(), refusals);

    // udev opens this one to every user only after the kernel has made its node; the controller
    // must not have looked at it before.
    {
        AsNobody::Root root;
        sensors.Plug(Thermometer("Korvelin Test Shared", 9, SharedProductId));
    }
    ASSERT_TRUE(watcher.WaitForNotices(1));
    const Notice& arrival = watcher.Notices()[0];
    EXPECT_EQ(arrival.Product, "Korvelin Test Shared");
    std::vector<uint8_t> buffer(20, 0);
    arrival.Device->OpenFile();
    EXPECT_TRUE(arrival.Device->GetFeature(buffer.data(), 9));
    arrival.Device->CloseFile();
    // The look that found it told the locked one no second time, and never the shared one, whose node
    // only root could open until its rules had run.
    EXPECT_EQ(watcher.Refusals(), refusals);
}

TEST(HidrawController, TellsARefusalOnlyOnceUdevHasSetUpTheDeviceNowOnAReusedNode) {
    VirtualSensors sensors;
    sensors.Plug("Korvelin Test Old A");
    sensors.Plug("Korvelin Test Old B");
    const std::set<QString> oldNodes = {NodeOf("Korvelin Test Old A"), NodeOf("Korvelin Test Old B")};
    ASSERT_TRUE(Udevadm({QStringLiteral("settle")}));
    std::optional<UdevPaused> paused(std::in_place);
    sensors.Unplug("Korvelin Test Old A");
    sensors.Unplug("Korvelin Test Old B");
    sensors.Plug("Korvelin Test Locked");
    sensors.Plug(Thermometer("Korvelin Test Shared", 9, SharedProductId));
    const QString locked = NodeOf("Korvelin Test Locked");
    ASSERT_EQ((std::set<QString>{locked, NodeOf("Korvelin Test Shared")}), oldNodes)
        << "the kernel did not reuse the node names";

    AsNobody user;
    Watcher watcher;
    QCoreApplication::processEvents();  // a look while udev's database still tells of the old sensors
    {
        AsNobody::Root root;
        paused.reset();
        ASSERT_TRUE(Udevadm({QStringLiteral("settle")}));
    }
    ASSERT_TRUE(watcher.WaitForNotices(1));
    EXPECT_EQ(watcher.Notices()[0].Product, "Korvelin Test Shared");
    ASSERT_TRUE(watcher.WaitForRefusals(1));
    // The looks at udev's notices of each old sensor's removal and each new one's arrival.
    const QDeadlineTimer looks(std::chrono::seconds(2));
    while (!looks.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    const std::vector<Refusal> refusals = {{"Korvelin Test Locked", locked, EACCES}};
    EXPECT_EQ(watcher.Refusals(), refusals);
    EXPECT_EQ(watcher.Notices().size(), 1u);
}

TEST(HidrawController, ReadsAUsbSensorWithItsManufacturerStringThroughTheUsbHidDriver) {
    // Not 1505: the kernel keeps 16C0:05E1 for a driver of its own, and hid-generic leaves it alone.
    ServedUsbSensor sensor({"Корвелин Maker", "Korvelin Test USB", 5824, 1508, 9});
    Watcher watcher;
    ASSERT_TRUE(watcher.WaitForNotices(1));
    HidDevice& device = *watcher.Notices()[0].Device;
    EXPECT_EQ(device.GetVendorName(), QString::fromUtf8("Корвелин Maker"));
    EXPECT_EQ(device.GetProductName(), "Korvelin Test USB");
    EXPECT_EQ(device.VendorID(), 5824);
    EXPECT_EQ(device.ProductID(), 1508);
    EXPECT_EQ(device.FeatureReportByteLength(), 9);

    std::vector<uint8_t> buffer(20, 0);
    device.OpenFile();
    ASSERT_TRUE(device.GetFeature(buffer.data(), 9));
    std::vector<uint8_t> expected = Report23_50;
    expected.resize(20, 0);
    EXPECT_EQ(buffer, expected);
    sensor.SetFailing(true);
    EXPECT_FALSE(device.GetFeature(buffer.data(), 9)) << "a stalled request was read";
    sensor.SetFailing(false);
    EXPECT_TRUE(device.GetFeature(buffer.data(), 9));
    device.CloseFile();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
