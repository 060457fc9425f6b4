#include "hid/HidrawBackend.h"

#include "hid/ReportDescriptor.h"

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <QFileInfo>
#include <QSocketNotifier>

#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <set>

namespace {

QString Text(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

// /dev/hidraw3 -> /sys/class/hidraw/hidraw3/device, the HID device behind the node.
QString SysfsDevice(const QString& node) {
    return QStringLiteral("/sys/class/hidraw/") + QFileInfo(node).fileName() + QStringLiteral("/device");
}

uint16_t FeatureLengthOf(const QString& node) {
    std::ifstream file((SysfsDevice(node) + QStringLiteral("/report_descriptor")).toStdString(), std::ios::binary);
    const std::vector<uint8_t> descriptor{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return FeatureReportByteLength(descriptor);
}

// The kernel numbers every HID device it creates ("0003:1234:5678.000A"), so the node together with
// that name differs after a replug even when the node name is reused.
QString IdentityOf(const QString& node) {
    return node + QLatin1Char(' ') + QFileInfo(QFileInfo(SysfsDevice(node)).canonicalFilePath()).fileName();
}

// Right after the kernel made a node, udev has not yet given it the owner and mode of its rules, and
// a refusal then says nothing; udev's own notice of the node comes once they are set.
bool SetUpByUdev(udev* context, const QString& node) {
    udev_device* device =
        context ? udev_device_new_from_subsystem_sysname(context, "hidraw", QFileInfo(node).fileName().toLocal8Bit())
                : nullptr;
    const bool setUp = device && udev_device_get_is_initialized(device) > 0;
    if (device)
        udev_device_unref(device);
    return setUp;
}

class HidrawDevice : public HidDevice {
public:
    explicit HidrawDevice(const hid_device_info& info)
        : node_(QString::fromLocal8Bit(info.path)),
          product_(Text(info.product_string)),
          vendor_(Text(info.manufacturer_string)),
          vendorId_(info.vendor_id),
          productId_(info.product_id),
          featureLength_(FeatureLengthOf(node_)),
          identity_(IdentityOf(node_)) {}
    ~HidrawDevice() override { Close(); }

    QString GetProductName() const override { return product_; }
    QString GetVendorName() const override { return vendor_; }
    uint16_t VendorID() const override { return vendorId_; }
    uint16_t ProductID() const override { return productId_; }
    uint16_t FeatureReportByteLength() const override { return featureLength_; }
    QString PhysicalDeviceObjectName() const override { return identity_; }

protected:
    void Open() override {
        if (!handle_)
            handle_ = hid_open_path(node_.toLocal8Bit().constData());
    }
    void Close() override {
        if (handle_)
            hid_close(handle_);
        handle_ = nullptr;
    }
    bool ReadFeature(uint8_t* buffer, int length) override {
        return handle_ && length > 0 && hid_get_feature_report(handle_, buffer, static_cast<size_t>(length)) >= 0;
    }

private:
    QString node_, product_, vendor_;
    uint16_t vendorId_, productId_, featureLength_;
    QString identity_;
    hid_device* handle_ = nullptr;
};

}  // namespace

HidrawBackend::HidrawBackend() {
    hid_init();
    udev_ = udev_new();
    if (!udev_)
        return;
    // The udev source, not the kernel one: by the time udev announces a node its rules have run,
    // so the node's permissions are final.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        while (udev_device* device = udev_monitor_receive_device(monitor_))
            udev_device_unref(device);
        if (OnChange)
            OnChange();
    });
}

HidrawBackend::~HidrawBackend() {
    notifier_.reset();
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    hid_exit();
}

std::vector<HidrawListing> ListHidrawDevices() {
    std::vector<HidrawListing> listing;
    std::set<std::string> listed;
    udev* context = udev_new();
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* info = all; info; info = info->next) {
        // hidapi lists a node once per top-level usage; the program sees each device once.
        if (!listed.insert(info->path).second)
            continue;
        const QString node = QString::fromLocal8Bit(info->path);
        const bool openable = access(info->path, R_OK | W_OK) == 0;
        const int error = openable ? 0 : errno;
        // A node that left since hidapi listed it was not refused.
        const bool refused = error != 0 && error != ENOENT && SetUpByUdev(context, node);
        listing.push_back({std::make_unique<HidrawDevice>(*info), node, openable, refused ? error : 0});
    }
    hid_free_enumeration(all);
    if (context)
        udev_unref(context);
    return listing;
}

HidDevicesPresent HidrawBackend::Enumerate() {
    // A node this user cannot open is not a device the program can watch.
    HidDevicesPresent present;
    for (HidrawListing& entry : ListHidrawDevices()) {
        if (entry.Openable)
            present.Devices.push_back(std::move(entry.Device));
        else if (entry.Refusal)
            present.Refused.push_back({std::move(entry.Device), entry.Node, entry.Refusal});
    }
    return present;
}
