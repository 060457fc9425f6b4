/*
 * Makes a USB thermometer out of a configfs gadget whose single HID function is served from user
 * space through FunctionFS. Construction builds the gadget, mounts and describes the function,
 * then binds it to a controller; each stage needs the one before. Every acquired resource pushes
 * its own undo action, and the destructor or a failed construction runs these backwards.
 * Afterwards Serve drains the queued control requests and answers them from the current report,
 * failure and hang state, which the setters change.
 */
#include "simulation/UsbGadgetSensor.h"

#include "simulation/UhidSensor.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t HidClassDescriptorType = 0x21, HidReportDescriptorType = 0x22;
constexpr uint8_t HidGetReport = 0x01, HidSetIdle = 0x0A;
constexpr uint16_t FeatureReport0 = 0x0300;  // report type 3 (feature) in the high byte, report ID 0

struct [[gnu::packed]] HidClassDescriptor {
    uint8_t bLength, bDescriptorType;
    uint16_t bcdHID;
    uint8_t bCountryCode, bNumDescriptors, bReportDescriptorType;
    uint16_t wReportDescriptorLength;
};

// One HID interface: the USB HID driver wants an interrupt-IN endpoint even from a device that only
// has a feature report; nothing is ever sent on it.
struct [[gnu::packed]] InterfaceDescriptors {
    usb_interface_descriptor Interface;
    HidClassDescriptor Hid;
    usb_endpoint_descriptor_no_audio Endpoint;
};

// Written to ep0 in one piece, so the field order and the packing are the format FunctionFS
// parses: head, eventfd, one count per speed, then the descriptors of each speed in the same order
// as the counts.
struct [[gnu::packed]] FunctionDescriptors {
    usb_functionfs_descs_head_v2 Head;
    uint32_t EventFd, FullSpeedCount, HighSpeedCount;
    InterfaceDescriptors FullSpeed, HighSpeed;
};

// Both speeds share everything but the polling interval. The report descriptor's size is announced
// here and must match what Answer later sends, which holds because both use descriptor_.
InterfaceDescriptors Interface(size_t reportDescriptorSize, bool highSpeed) {
    InterfaceDescriptors d{};
    d.Interface = {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HID, 0, 0, 0};
    d.Hid = {sizeof(HidClassDescriptor),
             HidClassDescriptorType,
             htole16(0x0111),
             0,
             1,
             HidReportDescriptorType,
             htole16(static_cast<uint16_t>(reportDescriptorSize))};
    // Every 8 ms at high speed (2^(7-1) microframes), every 10 ms at full speed.
    d.Endpoint = {USB_DT_ENDPOINT_SIZE,  USB_DT_ENDPOINT, USB_DIR_IN | 1,
                  USB_ENDPOINT_XFER_INT, htole16(8),      static_cast<uint8_t>(highSpeed ? 7 : 10)};
    return d;
}

std::string Hex(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", value);
    return text;
}

// The file is opened without O_CREAT, as the kernel supplies these attributes when their folder is
// made. errno is saved before close can overwrite it, and a short write, which sets no errno, is
// reported as EIO.
void WriteFile(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw UsbGadgetError("cannot open " + path, errno);
    const ssize_t written = write(fd, text.data(), text.size());
    const int error = errno;
    close(fd);
    if (written != static_cast<ssize_t>(text.size()))
        throw UsbGadgetError("cannot write to " + path, written < 0 ? error : EIO);
}

// configfs drops one line feed at the end of a string it is given, so one is always added: a text
// that ends in a line feed keeps it, and an empty text is an empty string rather than none.
void WriteString(const std::string& path, const std::string& text) { WriteFile(path, text + "\n"); }

// The name must be the prefix followed by digits, as Controllers ensures before it sorts.
// Comparing numbers puts controller 10 after controller 2, where comparing text would not.
unsigned ControllerNumber(const std::string& name) {
    return static_cast<unsigned>(std::stoul(name.substr(std::strlen(UsbGadgetSensor::ControllerPrefix))));
}

}  // namespace

UsbGadgetError::UsbGadgetError(const std::string& what, int error)
    : std::runtime_error(what + ": " + std::strerror(error)), Errno(error) {}

void UsbGadgetSensor::Check(const SensorIdentity& identity) {
    for (const auto& [key, text] : {std::pair{"vendor", &identity.Vendor}, std::pair{"product", &identity.Product}}) {
        if (text->size() > MaxStringBytes)
            throw std::invalid_argument(std::string(key) + "= is longer than the " + std::to_string(MaxStringBytes) +
                                        " bytes a USB gadget's string holds");
        if (text->find('\0') != std::string::npos)
            throw std::invalid_argument(std::string(key) + "= holds a NUL byte, which a USB gadget's string cannot");
    }
    if (identity.Feature < MinFeature || identity.Feature > MaxFeature)
        throw std::invalid_argument("feature=" + std::to_string(identity.Feature) + " is outside " +
                                    std::to_string(MinFeature) + ".." + std::to_string(MaxFeature));
}

// A folder that cannot be opened gives an empty list rather than an error; Bind then reports that
// none of 0 controllers is free.
std::vector<std::string> UsbGadgetSensor::Controllers() {
    std::vector<std::string> names;
    DIR* folder = opendir(ControllerRoot);
    if (folder == nullptr)
        return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind(ControllerPrefix, 0) == 0 && name.size() > std::strlen(ControllerPrefix) &&
            name.find_first_not_of("0123456789", std::strlen(ControllerPrefix)) == std::string::npos)
            names.push_back(name);
    }
    closedir(folder);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return ControllerNumber(a) < ControllerNumber(b); });
    return names;
}

UsbGadgetSensor::UsbGadgetSensor(const SensorIdentity& identity)
    : descriptor_(ThermometerDescriptor(identity.Feature)), report_(identity.Feature, 0) {
    Check(identity);
    static std::atomic<unsigned> made = 0;
    // The process id and the counter keep names apart between processes and within one.
    // RemoveUsbGadgetLeftovers reads the process id back out of the name, so the two must agree on
    // its form.
    name_ = NamePrefix + std::to_string(getpid()) + "-" + std::to_string(++made);
    try {
        Build(identity);
        MountFunction();
        Bind();
    } catch (...) {
        // A constructor that throws gets no destructor call, so what was built so far has to be
        // undone here.
        TakeBack();
        throw;
    }
}

UsbGadgetSensor::~UsbGadgetSensor() { TakeBack(); }

// Last made goes first, because a folder cannot be removed while something made later still sits
// in it or uses it. The list ends up empty, so a second call does nothing.
void UsbGadgetSensor::TakeBack() {
    while (!undo_.empty()) {
        undo_.back()();
        undo_.pop_back();
    }
}

void UsbGadgetSensor::Build(const SensorIdentity& identity) {
    // The undo action is added only after mkdir succeeds, so a folder that was already there is
    // never removed.
    auto makeDir = [this](const std::string& path) {
        if (mkdir(path.c_str(), 0755) != 0)
            throw UsbGadgetError("cannot make " + path, errno);
        undo_.push_back([path] { rmdir(path.c_str()); });
    };
    gadget_ = std::string(GadgetRoot) + "/" + name_;
    makeDir(gadget_);
    WriteFile(gadget_ + "/idVendor", Hex(identity.VendorId));
    WriteFile(gadget_ + "/idProduct", Hex(identity.ProductId));
    WriteFile(gadget_ + "/bcdUSB", Hex(0x0200));
    WriteFile(gadget_ + "/bcdDevice", Hex(0x0100));
    const std::string strings = gadget_ + "/strings/0x409";  // US English
    makeDir(strings);
    WriteString(strings + "/manufacturer", identity.Vendor);
    WriteString(strings + "/product", identity.Product);

    // The part after "ffs." names the FunctionFS instance, and MountFunction must mount with the
    // same name to reach this function.
    const std::string function = gadget_ + "/functions/ffs." + name_;
    makeDir(function);
    const std::string config = gadget_ + "/configs/c.1";
    makeDir(config);
    const std::string link = config + "/ffs." + name_;
    // The link is what puts the function into the configuration. Its undo runs before those of the
    // two folders, which configfs would not let go while they are linked.
    if (symlink(function.c_str(), link.c_str()) != 0)
        throw UsbGadgetError("cannot link " + link, errno);
    undo_.push_back([link] { unlink(link.c_str()); });
}

void UsbGadgetSensor::MountFunction() {
    // mkdtemp replaces the six X in place, so folder holds the real path from here on and the undo
    // actions copy that.
    std::string folder = std::string(access("/run", W_OK) == 0 ? "/run" : "/tmp") + "/korvelin-usb.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
        throw UsbGadgetError("cannot make " + folder, errno);
    mount_ = folder;
    undo_.push_back([folder] { rmdir(folder.c_str()); });
    if (mount(name_.c_str(), mount_.c_str(), "functionfs", 0, nullptr) != 0)
        throw UsbGadgetError("cannot mount FunctionFS on " + mount_, errno);
    undo_.push_back([folder] { umount2(folder.c_str(), MNT_DETACH); });

    ep0_ = open((mount_ + "/ep0").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (ep0_ < 0)
        throw UsbGadgetError("cannot open " + mount_ + "/ep0", errno);
    undo_.push_back([this] { close(ep0_); });
    events_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (events_ < 0)
        throw UsbGadgetError("cannot make an eventfd", errno);
    undo_.push_back([this] { close(events_); });

    // FunctionFS takes the descriptors first and the strings second, and only after both is the
    // function ready for Bind. The count of 3 per speed stands for the interface, HID and endpoint
    // descriptors. Passing the eventfd along makes FunctionFS signal it when events are queued on
    // ep0.
    FunctionDescriptors descriptors{};
    descriptors.Head = {htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2), htole32(sizeof descriptors),
                        htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC | FUNCTIONFS_EVENTFD)};
    descriptors.EventFd = htole32(static_cast<uint32_t>(events_));
    descriptors.FullSpeedCount = descriptors.HighSpeedCount = htole32(3);
    descriptors.FullSpeed = Interface(descriptor_.size(), false);
    descriptors.HighSpeed = Interface(descriptor_.size(), true);
    // The interface has no strings of its own; the gadget's come from configfs.
    const usb_functionfs_strings_head strings = {htole32(FUNCTIONFS_STRINGS_MAGIC), htole32(sizeof strings), 0, 0};
    if (write(ep0_, &descriptors, sizeof descriptors) != sizeof descriptors ||
        write(ep0_, &strings, sizeof strings) != sizeof strings)
        throw UsbGadgetError("cannot describe the function to FunctionFS", errno);
}

// dummy_hcd makes as many controllers as its num parameter says, one device each; a controller
// that carries a gadget already refuses another with EBUSY.
void UsbGadgetSensor::Bind() {
    const std::vector<std::string> controllers = Controllers();
    for (const std::string& controller : controllers) {
        try {
            WriteFile(gadget_ + "/UDC", controller);
        } catch (const UsbGadgetError& error) {
            // Only a busy controller leads on to the next one; any other error would not be cured
            // by trying further and ends the construction.
            if (error.Errno == EBUSY)
                continue;
            throw;
        }
        controller_ = controller;
        // An empty line unbinds: the host sees the device leave.
        undo_.push_back([this] {
            // Errors are swallowed because this also runs from the destructor, where an exception
            // would end the program, and because the remaining undo actions still have to run.
            try {
                WriteFile(gadget_ + "/UDC", "\n");
            } catch (const UsbGadgetError&) {
            }
        });
        return;
    }
    throw UsbGadgetError("no free dummy_hcd controller among the " + std::to_string(controllers.size()) +
                             " there are (more: modprobe dummy_hcd num=N)",
                         EBUSY);
}

// The new state is in place before the held request is answered, so that request gets the new
// report and not the old one.
void UsbGadgetSensor::SetReport(std::vector<uint8_t> bytes) {
    report_ = std::move(bytes);
    failing_ = false;
    hangSeconds_ = 0;
    AnswerHeld(true);
}

void UsbGadgetSensor::SetFailing(bool failing) {
    failing_ = failing;
    hangSeconds_ = 0;
    AnswerHeld(true);
}

// What is held is the length the host asked for, not an id: a reply on ep0 goes to the current
// control request.
void UsbGadgetSensor::AnswerHeld(bool all) {
    for (size_t length : held_.Take(all))
        AnswerReport(length);
}

void UsbGadgetSensor::Serve() {
    // Due answers go out before new events are read, since a new feature request during a hang
    // discards the held one.
    AnswerHeld(false);
    uint64_t count = 0;
    // Resetting the eventfd before draining ep0 matters: an event that arrives during the loop
    // signals it again, while a reset afterwards could wipe out that signal.
    [[maybe_unused]] const ssize_t cleared = read(events_, &count, sizeof count);
    usb_functionfs_event event{};
    for (;;) {
        const ssize_t got = read(ep0_, &event, sizeof event);
        if (got < 0 && errno == EINTR)
            continue;
        // ep0 does not block, so an empty queue ends the loop here with EAGAIN. Events other than
        // a setup request are read and dropped.
        if (got != sizeof event)
            return;
        if (event.type == FUNCTIONFS_SETUP)
            Answer(event.u.setup);
    }
}

// FunctionFS hands over every request addressed to the interface: the report descriptor while the
// host enumerates the device, then the USB HID driver's requests.
void UsbGadgetSensor::Answer(const usb_ctrlrequest& request) {
    const uint16_t value = le16toh(request.wValue);
    const size_t length = le16toh(request.wLength);
    const bool towardsHost = request.bRequestType & USB_DIR_IN;
    if (request.bRequestType == (USB_DIR_IN | USB_TYPE_STANDARD | USB_RECIP_INTERFACE) &&
        request.bRequest == USB_REQ_GET_DESCRIPTOR && value >> 8 == HidReportDescriptorType) {
        // The reply never exceeds what the host asked for: the 22-byte descriptor goes out whole
        // for a length of 64, but only 10 bytes of it for a length of 10.
        Reply(descriptor_.data(), std::min(length, descriptor_.size()));
    } else if (request.bRequestType == (USB_DIR_IN | USB_TYPE_CLASS | USB_RECIP_INTERFACE) &&
               request.bRequest == HidGetReport && value == FeatureReport0) {
        if (hangSeconds_ > 0) {
            held_.Clear();  // a request still held is one the host has given up on
            held_.Hold(length, hangSeconds_);
        } else {
            AnswerReport(length);
        }
    } else if (request.bRequestType == (USB_DIR_OUT | USB_TYPE_CLASS | USB_RECIP_INTERFACE) &&
               request.bRequest == HidSetIdle) {
        char none = 0;
        // Set idle has no data stage, and the empty read in its own direction completes it. The
        // idle rate itself is ignored, as no input reports are sent.
        [[maybe_unused]] const ssize_t acknowledged = read(ep0_, &none, 0);
    } else {
        Stall(towardsHost);
    }
}

// The USB HID driver puts the report ID in front of what the device sends.
void UsbGadgetSensor::AnswerReport(size_t length) {
    if (failing_)
        Stall(true);
    else if (report_.size() > 1)
        Reply(report_.data() + 1, std::min(length, report_.size() - 1));
    else
        Reply(report_.data(), 0);
}

// A host that gave up on the request meanwhile makes the write fail; that is its business.
void UsbGadgetSensor::Reply(const void* data, size_t size) {
    [[maybe_unused]] const ssize_t written = write(ep0_, data, size);
}

// FunctionFS stalls a request whose data stage is taken the wrong way round.
void UsbGadgetSensor::Stall(bool towardsHost) {
    char none = 0;
    [[maybe_unused]] const ssize_t stalled = towardsHost ? read(ep0_, &none, 0) : write(ep0_, &none, 0);
}
