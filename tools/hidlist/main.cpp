// Lists the HID devices the program would see, in the order it would see them, with the values its
// filters compare, so that a sensor's settings can be copied from here. With --udev-rule N it
// prints the udev rule that lets the user at the machine open device N; with --service as well, the
// rule that lets the service korvelind open it; with --port, a rule for whatever is in N's USB port.
#include "UdevRule.h"
#include "hid/HidrawBackend.h"
#include "os/CharacterLocale.h"

#include <QFileInfo>

#include <clocale>
#include <iostream>
#include <string>

namespace {

constexpr const char* Name = "korvelin-hidlist";

std::string Utf8(const QString& text) { return text.toStdString(); }

void PrintDevice(size_t number, const HidrawListing& entry) {
    const HidDevice& device = *entry.Device;
    std::cout << number << ": " << Utf8(entry.Node) << "\n"
              << "  ProductName=" << Utf8(device.GetProductName()) << "\n"
              << "  VendorName=" << Utf8(device.GetVendorName()) << "\n"
              << "  ProductID=" << device.ProductID() << "\n"
              << "  VendorID=" << device.VendorID() << "\n";
    if (const QString port = device.Port(); port.isEmpty())
        std::cout << "  Port: none, not on a USB port of its own (only Port=* matches it)\n";
    else
        std::cout << "  Port=" << Utf8(port) << "\n";
    std::cout << "  feature report length: " << device.FeatureReportByteLength() << "\n"
              << "  this user can open it: ";
    if (entry.Openable)
        std::cout << "yes\n";
    else
        std::cout << "no (" << Name << " --udev-rule " << number << " prints a udev rule that allows it)\n";
}

// The kernel's name of the HID device behind /dev/hidrawN.
QString KernelName(const QString& node) {
    return QFileInfo(
               QFileInfo(QStringLiteral("/sys/class/hidraw/") + QFileInfo(node).fileName() + QStringLiteral("/device"))
                   .canonicalFilePath())
        .fileName();
}

int Usage() {
    std::cerr << "usage: " << Name << " [--udev-rule N [--service] [--port]]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The locale as the program takes it (the environment's, with C.UTF-8 for characters under C), so
    // that the names listed here are decoded as the ones its filters compare.
    std::setlocale(LC_ALL, "");
    UseUtf8CharactersUnderC();
    const std::vector<HidrawListing> listing = ListHidrawDevices();
    if (argc == 1) {
        if (listing.empty())
            std::cout << "No HID devices found.\n";
        for (size_t i = 0; i < listing.size(); ++i) {
            if (i > 0)
                std::cout << "\n";
            PrintDevice(i + 1, listing[i]);
        }
        return 0;
    }
    if (argc < 3 || std::string(argv[1]) != "--udev-rule")
        return Usage();
    RuleFor audience = RuleFor::Desktop;
    RuleMatch match = RuleMatch::Ids;
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--service" && audience == RuleFor::Desktop)
            audience = RuleFor::Service;
        else if (option == "--port" && match == RuleMatch::Ids)
            match = RuleMatch::Port;
        else
            return Usage();
    }
    size_t number = 0;
    try {
        size_t used = 0;
        number = std::stoul(argv[2], &used);
        if (used != std::string(argv[2]).size())
            return Usage();
    } catch (const std::logic_error&) {
        return Usage();
    }
    if (number < 1 || number > listing.size()) {
        std::cerr << Name << ": there is no device " << argv[2] << "; the list has " << listing.size() << "\n";
        return 2;
    }
    const HidrawListing& entry = listing[number - 1];
    const HidDevice& device = *entry.Device;
    try {
        std::cout << UdevRule({KernelName(entry.Node), device.VendorID(), device.ProductID(), device.GetProductName(),
                               device.GetVendorName(), device.Port()},
                              audience, match);
    } catch (const RuleRefusal& refusal) {
        std::cerr << Name << ": no rule for device " << number << ": " << refusal.what() << "\n";
        return 2;
    }
    return 0;
}
