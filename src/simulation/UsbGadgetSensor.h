#pragma once

#include "simulation/HeldRequests.h"
#include "simulation/SimulatedSensors.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A USB thermometer on a virtual USB bus: a gadget made through configfs (libcomposite) whose one
// function is FunctionFS (usb_f_fs), bound to a free controller of dummy_hcd. The host side of the
// same kernel sees a genuine USB device with every string, which the USB HID driver reads with USB's
// own timing. The device exists from construction to destruction; Serve() answers the host.
class UsbGadgetSensor {
public:
    static constexpr const char* GadgetRoot = "/sys/kernel/config/usb_gadget";
    static constexpr const char* ControllerRoot = "/sys/class/udc";
    static constexpr const char* ControllerPrefix = "dummy_udc.";
    // A gadget's name is this, the id of the process that made it, a dash and a count.
    static constexpr const char* NamePrefix = "korvelin-";
    // A USB string descriptor holds 126 UTF-16 units; configfs takes as many bytes.
    static constexpr size_t MaxStringBytes = 126;
    static constexpr uint16_t MinFeature = 2, MaxFeature = 4096;

    // Throws std::invalid_argument, saying why, for an identity a USB gadget cannot carry.
    static void Check(const SensorIdentity& identity);
    // The names of dummy_hcd's device controllers, in order ("dummy_udc.0", ...).
    static std::vector<std::string> Controllers();

    explicit UsbGadgetSensor(const SensorIdentity& identity);  // throws std::invalid_argument or UsbGadgetError
    ~UsbGadgetSensor();
    UsbGadgetSensor(const UsbGadgetSensor&) = delete;
    UsbGadgetSensor& operator=(const UsbGadgetSensor&) = delete;

    // Readable when the host has asked something.
    int Fd() const { return events_; }
    const std::string& Controller() const { return controller_; }
    // What a feature read finds in its buffer, from byte 0 (the report ID) on. Ends a hang; a
    // request held meanwhile gets this answer at once.
    void SetReport(std::vector<uint8_t> bytes);
    // A failing sensor stalls every report request. Ends a hang as SetReport does.
    void SetFailing(bool failing);
    // A hung sensor holds each report request for seconds before it answers; the host gives up on
    // its own when that is longer than it waits.
    void SetHang(double seconds) { hangSeconds_ = seconds; }
    // Answers every request the host has made, and a held one that is due; returns without waiting.
    void Serve();
    // How long until the held request is due; none while none is held.
    std::optional<double> SecondsToNextAnswer() const { return held_.SecondsToNext(); }

private:
    void Build(const SensorIdentity& identity);
    void MountFunction();
    void Bind();
    void Answer(const struct usb_ctrlrequest& request);
    void AnswerReport(size_t length);
    void AnswerHeld(bool all);
    void Reply(const void* data, size_t size);
    void Stall(bool towardsHost);
    void TakeBack();

    std::string name_, gadget_, mount_, controller_;
    std::vector<uint8_t> descriptor_, report_;
    bool failing_ = false;
    double hangSeconds_ = 0;
    // By the length asked; ep0 carries one request at a time, so at most one is held.
    HeldRequests<size_t> held_;
    int ep0_ = -1, events_ = -1;
    std::vector<std::function<void()>> undo_;  // taken back in reverse order
};

class UsbGadgetError : public std::runtime_error {
public:
    UsbGadgetError(const std::string& what, int error);
    int Errno;
};
