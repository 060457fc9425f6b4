// Lists the HID devices the program would see, in the order it would see them, with the values its
// four filters compare, so that a sensor's settings can be copied from here. With --udev-rule N it
// prints the udev rule that lets the user at the machine open device N.
#include "hid/HidrawBackend.h"

#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

constexpr const char* Name = "korvelin-hidlist";
constexpr const char* RuleFile = "/etc/udev/rules.d/70-korvelin.rules";

std::string Utf8(const QString& text) { return text.toStdString(); }

void PrintDevice(size_t number, const HidrawListing& entry) {
    const HidDevice& device = *entry.Device;
    std::cout << number << ": " << Utf8(entry.Node) << "\n"
              << "  ProductName=" << Utf8(device.GetProductName()) << "\n"
              << "  VendorName=" << Utf8(device.GetVendorName()) << "\n"
              << "  ProductID=" << device.ProductID() << "\n"
              << "  VendorID=" << device.VendorID() << "\n"
              << "  feature report length: " << device.FeatureReportByteLength() << "\n"
              << "  this user can open it: ";
    if (entry.Openable)
        std::cout << "yes\n";
    else
        std::cout << "no (" << Name << " --udev-rule " << number << " prints a udev rule that allows it)\n";
}

// A device's string as a comment may hold it: a USB string may hold line feeds and other control
// characters, and one would start a live line in the rule file.
std::string CommentText(const QString& text) {
    QString printable;
    for (const QChar character : text)
        if (character.isPrint())
            printable += character;
    return Utf8(printable);
}

// The rule matches the kernel's name of the HID device behind the node ("0003:16C0:05DF.0007"), which
// carries the ids whatever the bus, and runs before the rule that grants access to the seat's user.
void PrintRule(const HidDevice& device) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", device.VendorID(), device.ProductID());
    std::cout << "# " << RuleFile << "\n"
              << "# Lets the user at this machine open \"" << CommentText(device.GetProductName()) << "\" (vendor id "
              << device.VendorID() << ", product id " << device.ProductID() << ").\n"
              << "# Put these lines in that file as root, then run\n"
              << "#   udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw\n"
              << "# or plug the device in again.\n"
              << "SUBSYSTEM==\"hidraw\", KERNELS==\"*:" << ids << ".*\", TAG+=\"uaccess\"\n";
}

int Usage() {
    std::cerr << "usage: " << Name << " [--udev-rule N]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // hidapi makes wide strings of the device's strings, which the kernel gives in UTF-8, through the
    // C library's locale: in the default "C" locale every non-ASCII string would come out empty.
    std::setlocale(LC_CTYPE, "C.UTF-8");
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
    if (argc != 3 || std::string(argv[1]) != "--udev-rule")
        return Usage();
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
    PrintRule(*listing[number - 1].Device);
    return 0;
}
