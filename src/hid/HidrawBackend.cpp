#include "hid/HidrawBackend.h"

#include "hid/ReportDescriptor.h"
#include "hid/UsbPort.h"

#include <hidapi/hidapi.h>
#include <libudev.h>

#include <QFileInfo>
#include <QSocketNotifier>

#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

namespace {

QString Text(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }

// The C library's own words, whatever the locale, as the program's other lines are English.
QString Failed(const char* call, int error) {
    const char* words = strerrordesc_np(error);
    return QString::fromLatin1(call) + QStringLiteral(": ") +
           (words ? QString::fromLatin1(words) : QStringLiteral("error %1").arg(error));
}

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

// What IdentityOf gives for a hidraw device udev tells of, also one that has left: its node and the
// HID device its path runs through (/sys/devices/.../0003:16C0:05DF.000A/hidraw/hidraw3).
QString IdentityOf(udev_device* device) {
    const char* node = udev_device_get_devnode(device);
    const QString path = QString::fromLocal8Bit(udev_device_get_syspath(device));
    return QString::fromLocal8Bit(node ? node : "") + QLatin1Char(' ') + path.section(QLatin1Char('/'), -3, -3);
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
          identity_(IdentityOf(node_)),
          port_(UsbPortOf(QFileInfo(SysfsDevice(node_)).canonicalFilePath())) {}
    ~HidrawDevice() override { Close(); }

    QString GetProductName() const override { return product_; }
    QString GetVendorName() const override { return vendor_; }
    uint16_t VendorID() const override { return vendorId_; }
    uint16_t ProductID() const override { return productId_; }
    uint16_t FeatureReportByteLength() const override { return featureLength_; }
    QString PhysicalDeviceObjectName() const override { return identity_; }
    QString Port() const override { return port_; }

protected:
    QString Open() override {
        if (!handle_)
            handle_ = hid_open_path(node_.toLocal8Bit().constData());
        return handle_ ? QString() : Text(hid_error(nullptr));
    }
    void Close() override {
        if (handle_)
            hid_close(handle_);
        handle_ = nullptr;
    }
    QString ReadFeature(uint8_t* buffer, int length) override {
        if (!handle_)
            return QStringLiteral("the device is not open");
        if (length <= 0)
            return QStringLiteral("the device has no feature report");
        if (hid_get_feature_report(handle_, buffer, static_cast<size_t>(length)) < 0)
            return Text(hid_error(handle_));
        return {};
    }

private:
    QString node_, product_, vendor_;
    uint16_t vendorId_, productId_, featureLength_;
    QString identity_, port_;
    hid_device* handle_ = nullptr;
};

}  // namespace

HidrawBackend::HidrawBackend() {
    hid_init();
    udev_ = udev_new();
    if (!udev_) {
        WatchFailure = Failed("udev_new", errno);
        return;
    }
    // The udev source, not the kernel one: by the time udev announces a node its rules have run,
    // so the node's permissions are final.
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_) {
        WatchFailure = Failed("udev_monitor_new_from_netlink", errno);
        return;
    }
    if (const int error = udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr); error < 0) {
        WatchFailure = Failed("udev_monitor_filter_add_match_subsystem_devtype", -error);
        return;
    }
    if (const int error = udev_monitor_enable_receiving(monitor_); error < 0) {
        WatchFailure = Failed("udev_monitor_enable_receiving", -error);
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            if (const char* action = udev_device_get_action(device); action && qstrcmp(action, "remove") == 0)
                setUp_.erase(IdentityOf(device));
            else
                setUp_.insert(IdentityOf(device));
            udev_device_unref(device);
        }
        if (OnChange)
            OnChange();
    });
    queue_ = udev_queue_new(udev_);
    NoteDevicesSetUpBefore();
}

void HidrawBackend::NoteDevicesSetUpBefore() {
    // While udev has events to handle, its database may still hold the entry of a node's previous
    // device; the devices present are taken once it has none.
    if (queue_ && !udev_queue_get_queue_is_empty(queue_)) {
        const int fd = udev_queue_get_fd(queue_);
        if (fd >= 0 && !queueNotifier_) {
            queueNotifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(queueNotifier_.get(), &QSocketNotifier::activated, [this] {
                udev_queue_flush(queue_);
                if (!udev_queue_get_queue_is_empty(queue_))
                    return;
                queueNotifier_->setEnabled(false);
                NoteDevicesSetUpBefore();
                if (OnChange)
                    OnChange();
            });
        }
        return;
    }
    udev_enumerate* present = udev_enumerate_new(udev_);
    if (!present)
        return;
    udev_enumerate_add_match_subsystem(present, "hidraw");
    udev_enumerate_add_match_is_initialized(present);
    udev_enumerate_scan_devices(present);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(present)) {
        if (udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry))) {
            setUp_.insert(IdentityOf(device));
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(present);
}

HidrawBackend::~HidrawBackend() {
    notifier_.reset();
    queueNotifier_.reset();
    if (queue_)
        udev_queue_unref(queue_);
    if (monitor_)
        udev_monitor_unref(monitor_);
    if (udev_)
        udev_unref(udev_);
    hid_exit();
}

std::vector<HidrawListing> ListHidrawDevices() {
    std::vector<HidrawListing> listing;
    std::set<std::string> listed;
    hid_device_info* all = hid_enumerate(0, 0);
    for (const hid_device_info* info = all; info; info = info->next) {
        // hidapi lists a node once per top-level usage; the program sees each device once.
        if (!listed.insert(info->path).second)
            continue;
        const bool openable = access(info->path, R_OK | W_OK) == 0;
        const int error = openable ? 0 : errno;
        listing.push_back({std::make_unique<HidrawDevice>(*info), QString::fromLocal8Bit(info->path), openable, error});
    }
    hid_free_enumeration(all);
    return listing;
}

HidDevicesPresent HidrawBackend::Enumerate() {
    // A node this user cannot open is not a device the program can watch; it is refused only once
    // udev has set it up, since its rules may still open it to every user.
    HidDevicesPresent present;
    for (HidrawListing& entry : ListHidrawDevices()) {
        const QString identity = entry.Device->PhysicalDeviceObjectName();
        if (entry.Openable)
            present.Devices.push_back(std::move(entry.Device));
        else if (entry.Error == ENOENT)
            continue;  // it left since hidapi listed it
        else if (setUp_.contains(identity))
            present.Refused.push_back({std::move(entry.Device), entry.Node, entry.Error});
        else
            present.Pending.push_back(identity);
    }
    return present;
}
