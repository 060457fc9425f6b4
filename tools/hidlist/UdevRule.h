#pragma once

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>

// What the udev rule for one hidraw device is made from.
struct RuleDevice {
    QString KernelName;  // the HID device behind the node, "0003:16C0:05DF.0007"
    uint16_t VendorId = 0, ProductId = 0;
    QString Product, Vendor;  // as the device says, any bytes
    QString Port = {};        // the USB port it is plugged into, "1-1.2"; empty when none
};

class RuleRefusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr const char* UdevRuleFile = "/etc/udev/rules.d/70-korvelin.rules";

// Who the rule opens the device to: the user at the machine's own screen (the window), or the
// service's group.
enum class RuleFor { Desktop, Service };

constexpr const char* ServiceGroup = "korvelin";

// What the rule knows the device by: its ids, whichever port it is in, or the USB port it is in,
// whichever device that is (for several sensors of one kind, each in its own place).
enum class RuleMatch { Ids, Port };

// The rule that opens the device to the user at the machine or to the service, for root to install.
// Only the ids, in hex, or the port go into the rule line; the device's own texts appear only in a
// comment, without the characters that could end that comment. Throws RuleRefusal when the kernel's
// name of the device does not carry its ids, or, for a port rule, when the device is on no USB port,
// since the rule would then match some other device or none.
std::string UdevRule(const RuleDevice& device, RuleFor audience = RuleFor::Desktop, RuleMatch match = RuleMatch::Ids);
