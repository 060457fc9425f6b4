#include "UdevRule.h"

#include "hid/UsbPort.h"

#include <QRegularExpression>
#include <cstdio>

namespace {

// A device string may hold anything, line feeds included; a comment line must stay one line.
std::string Printable(const QString& text) {
    QString kept;
    for (const QChar c : text)
        if (c.isPrint() && c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph)
            kept += c;
    return kept.toStdString();
}

}  // namespace

std::string UdevRule(const RuleDevice& device, RuleFor audience, RuleMatch matchBy) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", device.VendorId, device.ProductId);
    static const QRegularExpression kernelName(
        QStringLiteral("\\A[0-9A-F]{4}:([0-9A-F]{4}:[0-9A-F]{4})\\.[0-9A-F]+\\z"));
    const QRegularExpressionMatch match = kernelName.match(device.KernelName);
    if (!match.hasMatch() || match.captured(1) != QLatin1String(ids))
        throw RuleRefusal("the kernel names this device \"" + Printable(device.KernelName) +
                          "\", which does not carry its ids " + ids + ", so no rule would match it safely");

    const bool byPort = matchBy == RuleMatch::Port;
    if (byPort && !IsUsbPort(device.Port))
        throw RuleRefusal("the device is on no USB port of its own, so no rule can name it by its port");

    // The rule matches the kernel's name of the HID device behind the node, which carries the ids
    // whatever the bus, and runs before the rule that grants access to the seat's user. uaccess
    // opens the node to whoever sits at the seat, never to a service: its account gets the node
    // through its group instead.
    const bool service = audience == RuleFor::Service;
    const std::string who = service ? std::string("the service korvelind") : std::string("the user at this machine");
    const std::string access =
        service ? std::string("GROUP=\"") + ServiceGroup + "\", MODE=\"0660\"" : std::string("TAG+=\"uaccess\"");
    const std::string identity = "\"" + Printable(device.Product) + "\" by \"" + Printable(device.Vendor) +
                                 "\" (vendor id " + std::to_string(device.VendorId) + ", product id " +
                                 std::to_string(device.ProductId) + ")";
    const std::string port = device.Port.toStdString();
    const std::string what =
        byPort ? "the HID device in USB port " + port + ", whichever it is (now " + identity + ")" : identity;
    // A port rule matches the USB interface the HID driver took in that very port: the port's own
    // name would match every device behind a hub plugged in there, and a Bluetooth adapter's
    // interface is not the HID driver's.
    const std::string deviceMatch =
        byPort ? "KERNELS==\"" + port + ":*\", DRIVERS==\"usbhid\"" : std::string("KERNELS==\"*:") + ids + ".*\"";
    return std::string("# ") + UdevRuleFile + "\n" + "# Lets " + who + " open " + what + ".\n" +
           "# Put these lines in that file as root, then run\n"
           "#   udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw\n"
           "# or plug the device in again.\n"
           "SUBSYSTEM==\"hidraw\", " +
           deviceMatch + ", " + access + "\n";
}
