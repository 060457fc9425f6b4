#pragma once

#include <cstdint>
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
    // What a feature read finds in its buffer, from byte 0 (the report ID) on.
    void SetReport(std::vector<uint8_t> bytes);
    // A failing sensor answers every report request with an error.
    void SetFailing(bool failing) { failing_ = failing; }
    // Handles every message the kernel has queued; returns without waiting.
    void Serve();

private:
    void Answer(uint32_t request, uint16_t error, const std::vector<uint8_t>& data);

    int fd_ = -1;
    std::vector<uint8_t> report_;
    bool failing_ = false;
};

class UhidError : public std::runtime_error {
public:
    UhidError(const std::string& what, int error);
    int Errno;
};

// One vendor-defined feature report of feature - 1 bytes, without a report ID.
std::vector<uint8_t> ThermometerDescriptor(uint16_t feature);
