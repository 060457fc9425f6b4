#pragma once

#include "simulation/HeldRequests.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// A USB thermometer made by the kernel's uhid driver. The device exists from construction to
// destruction; the kernel asks it for reports through its descriptor, which Serve() answers.
class UhidSensor {
public:
    struct Identity {
        std::string Product;  // UTF-8, the device's name; uhid has no manufacturer string
        uint16_t VendorId = 0, ProductId = 0;
        uint16_t Feature = 9;             // feature report length as a reader asks it, report ID byte included
        std::vector<uint8_t> Descriptor;  // the report descriptor; the thermometer's when empty
    };

    static constexpr const char* Path = "/dev/uhid";
    static constexpr size_t MaxProductBytes = 127;
    static constexpr uint16_t MinFeature = 2, MaxFeature = 4096;

    // Throws std::invalid_argument, saying why, for an identity uhid cannot carry.
    static void Check(const Identity& identity);

    explicit UhidSensor(const Identity& identity);  // throws std::invalid_argument or UhidError
    ~UhidSensor();
    UhidSensor(const UhidSensor&) = delete;
    UhidSensor& operator=(const UhidSensor&) = delete;

    int Fd() const { return fd_; }
    // What a feature read finds in its buffer, from byte 0 (the report ID) on. Ends a hang, and
    // the requests held meanwhile get this answer at once.
    void SetReport(std::vector<uint8_t> bytes);
    // A failing sensor answers every report request with an error. Ends a hang as SetReport does.
    void SetFailing(bool failing);
    // A hung sensor holds each report request for seconds before it answers; the kernel gives up
    // on its own when that is longer than it waits.
    void SetHang(double seconds) { hangSeconds_ = seconds; }
    // Handles every message the kernel has queued and answers the held requests that are due;
    // returns without waiting.
    void Serve();
    // How long until the first held request is due; none while none is held.
    std::optional<double> SecondsToNextAnswer() const { return held_.SecondsToNext(); }

private:
    void AnswerReport(uint32_t request);
    void AnswerHeld(bool all);
    void Answer(uint32_t request, uint16_t error, const std::vector<uint8_t>& data);

    int fd_ = -1;
    std::vector<uint8_t> report_;
    bool failing_ = false;
    double hangSeconds_ = 0;
    HeldRequests<uint32_t> held_;  // by the kernel's request ids
};

class UhidError : public std::runtime_error {
public:
    UhidError(const std::string& what, int error);
    int Errno;
};

// One vendor-defined feature report of feature - 1 bytes, without a report ID.
std::vector<uint8_t> ThermometerDescriptor(uint16_t feature);
