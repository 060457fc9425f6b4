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

// The rule that opens the device to the user at the machine or to the service, for root to install.
// Only the ids, in hex, go into the rule line; the device's own texts appear only in a comment,
// without the characters that could end that comment. Throws RuleRefusal when the kernel's name of
// the device does not carry its ids, since the rule would then match some other device or none.
std::string UdevRule(const RuleDevice& device, RuleFor audience = RuleFor::Desktop);
