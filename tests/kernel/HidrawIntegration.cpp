// The hidraw controller against the kernel's own HID stack: virtual USB thermometers made through
// uhid come and go while a controller watches, as they would on a user's machine. Runs as root
// inside a guest with systemd-udevd; the HidrawUnprivileged cases run as a user without root rights
// beside a sensor that the rig has plugged.
#include "UhidSensor.h"

#include "platform/hid/HidDeviceController.h"
#include "platform/hid/HidrawBackend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

const std::vector<uint8_t> Report23_50 = {0x00, 0x00, 23, 8, 0x55, 0xAA, 0x00, 0x00, 0x00};

UhidSensor::Identity Thermometer(const std::string& product, uint16_t feature = 9) {
    return {product, 5824, 1503, feature};
}

// Virtual sensors, answered from a thread of their own: a feature read waits in the kernel until
// the device replies, and the test's own thread is the one reading.
class VirtualSensors {
public:
    void Plug(const std::string& product, uint16_t feature = 9) {
        auto sensor = std::make_unique<UhidSensor>(Thermometer(product, feature));
        sensor->SetReport(Report23_50);
        std::scoped_lock lock(mutex_);
        sensors_[product] = std::move(sensor);
    }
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

struct Notice {
    bool Arrival;
    QString Product, Identity;
    HidDevice* Device;
};

// A hidraw controller and what it reported, limited to this test's sensors.
class Watcher {
public:
    Watcher() : controller_(std::make_unique<HidrawBackend>()) {
        controller_.OnArrival = [this](HidDevice& device) { Note(true, device); };
        controller_.OnRemoval = [this](HidDevice& device) { Note(false, device); };
    }

    const std::vector<Notice>& Notices() const { return notices_; }

    // Runs the event loop until the controller has reported count notices.
    bool WaitForNotices(size_t count) {
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (notices_.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        return notices_.size() >= count;
    }

private:
    void Note(bool arrival, HidDevice& device) {
        if (device.GetProductName().startsWith(QLatin1String("Korvelin Test")))
            notices_.push_back({arrival, device.GetProductName(), device.PhysicalDeviceObjectName(), &device});
    }

    std::vector<Notice> notices_;
    HidDeviceController controller_;
};

QString NodeOf(const QString& product) {
    for (const HidrawListing& entry : ListHidrawDevices())
        if (entry.Device->GetProductName() == product)
            return entry.Node;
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
    sensors.Plug("Korvelin Test B", 33);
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

// The rig plugs this sensor as root; its node is then root's alone.
TEST(HidrawUnprivileged, ANodeThisUserCannotOpenIsListedButNotReported) {
    ASSERT_NE(getuid(), 0u) << "run this case as a user without root rights";
    const QString product = QStringLiteral("Korvelin Test Locked");

    bool listed = false;
    for (const HidrawListing& entry : ListHidrawDevices())
        if (entry.Device->GetProductName() == product) {
            listed = true;
            EXPECT_FALSE(entry.Openable);
            EXPECT_EQ(entry.Device->FeatureReportByteLength(), 9);
        }
    ASSERT_TRUE(listed) << "the rig did not plug the sensor";

    Watcher watcher;
    QCoreApplication::processEvents();  // delivers the controller's first report of what is present
    EXPECT_TRUE(watcher.Notices().empty());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
