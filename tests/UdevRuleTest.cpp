#include "UdevRule.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(UdevRule, DeviceTextsStayInsideOneCommentLine) {
    struct Case {
        const char* What;
        QString Product;
        std::string Shown;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("USB Thermometer"), "USB Thermometer"},
        {"Cyrillic kept", QStringLiteral("Термометр"), "Термометр"},
        {"line feed", QStringLiteral("T\nSUBSYSTEM==\"block\", MODE=\"0666\""), "TSUBSYSTEM==\"block\", MODE=\"0666\""},
        {"carriage return", QStringLiteral("T\r\nX"), "TX"},
        {"other controls", QString::fromUtf8("a\x01\x1b[2Jb\x7f"), "a[2Jb"},
        {"C1 control", QStringLiteral("a\u0085b"), "ab"},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"), "abc"},
        {"lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), "x"},
        {"backslash at the end", QStringLiteral("T\\"), "T\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string rule = UdevRule({"0003:16C0:05DF.000A", 0x16C0, 0x05DF, c.Product, QStringLiteral("Acme\n")});
        const std::vector<std::string> lines = Lines(rule);
        ASSERT_EQ(lines.size(), 6u) << rule;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
            EXPECT_EQ(lines[i].rfind("# ", 0), 0u) << lines[i];
        EXPECT_EQ(lines[1], "# Lets the user at this machine open \"" + c.Shown +
                                "\" by \"Acme\" (vendor id 5824, product id 1503).");
        EXPECT_EQ(lines[5], "SUBSYSTEM==\"hidraw\", KERNELS==\"*:16C0:05DF.*\", TAG+=\"uaccess\"");
    }
}

TEST(UdevRule, OpensTheNodeToTheSeatsUserOrToTheServiceGroup) {
    const std::string steps =
        "# Put these lines in that file as root, then run\n"
        "#   udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw\n"
        "# or plug the device in again.\n";
    struct Case {
        const char* What;
        RuleFor Audience;
        std::string Rule;
    };
    const Case cases[] = {
        {"desktop", RuleFor::Desktop,
         "# /etc/udev/rules.d/70-korvelin.rules\n"
         "# Lets the user at this machine open \"Thermo\" by \"Acme\" (vendor id 5824, product id 1503).\n" +
             steps + "SUBSYSTEM==\"hidraw\", KERNELS==\"*:16C0:05DF.*\", TAG+=\"uaccess\"\n"},
        {"service", RuleFor::Service,
         "# /etc/udev/rules.d/70-korvelin.rules\n"
         "# Lets the service korvelind open \"Thermo\" by \"Acme\" (vendor id 5824, product id 1503).\n" +
             steps + "SUBSYSTEM==\"hidraw\", KERNELS==\"*:16C0:05DF.*\", GROUP=\"korvelin\", MODE=\"0660\"\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(UdevRule({"0003:16C0:05DF.000A", 0x16C0, 0x05DF, "Thermo", "Acme"}, c.Audience), c.Rule);
    }
    EXPECT_EQ(UdevRule({"0003:16C0:05DF.000A", 0x16C0, 0x05DF, "Thermo", "Acme"}),
              UdevRule({"0003:16C0:05DF.000A", 0x16C0, 0x05DF, "Thermo", "Acme"}, RuleFor::Desktop));
}

// One of two identical sensors is told apart only by its port: the rule names the USB interface the
// HID driver took in that port, so neither a device behind a hub there nor a Bluetooth adapter's
// device matches it.
TEST(UdevRule, APortRuleNamesTheInterfaceInThatPortForEitherAudience) {
    const RuleDevice device{"0003:16C0:05DF.000A", 0x16C0, 0x05DF, "Thermo", "Acme", "1-1.2"};
    const std::string steps =
        "# Put these lines in that file as root, then run\n"
        "#   udevadm control --reload-rules && udevadm trigger --subsystem-match=hidraw\n"
        "# or plug the device in again.\n";
    const std::string what =
        " open the HID device in USB port 1-1.2, whichever it is (now \"Thermo\" by \"Acme\" (vendor id 5824, "
        "product id 1503)).\n";
    EXPECT_EQ(UdevRule(device, RuleFor::Desktop, RuleMatch::Port),
              "# /etc/udev/rules.d/70-korvelin.rules\n# Lets the user at this machine" + what + steps +
                  "SUBSYSTEM==\"hidraw\", KERNELS==\"1-1.2:*\", DRIVERS==\"usbhid\", TAG+=\"uaccess\"\n");
    EXPECT_EQ(UdevRule(device, RuleFor::Service, RuleMatch::Port),
              "# /etc/udev/rules.d/70-korvelin.rules\n# Lets the service korvelind" + what + steps +
                  "SUBSYSTEM==\"hidraw\", KERNELS==\"1-1.2:*\", DRIVERS==\"usbhid\", GROUP=\"korvelin\", "
                  "MODE=\"0660\"\n");
    EXPECT_EQ(UdevRule(device), UdevRule(device, RuleFor::Desktop, RuleMatch::Ids)) << "the ids unless asked";
}

TEST(UdevRule, APortRuleIsRefusedForADeviceOnNoUsbPort) {
    for (const char* port : {"", "usb1", "1-1.2\", MODE=\"0666", "1-1*", "1-1.2\n"}) {
        SCOPED_TRACE(port);
        const RuleDevice device{"0003:16C0:05DF.000A", 0x16C0, 0x05DF, "T", "V", QString::fromLatin1(port)};
        EXPECT_THROW(UdevRule(device, RuleFor::Desktop, RuleMatch::Port), RuleRefusal);
        EXPECT_THROW(UdevRule(device, RuleFor::Service, RuleMatch::Port), RuleRefusal);
        EXPECT_NO_THROW(UdevRule(device));
    }
}

TEST(UdevRule, RefusesADeviceWhoseKernelNameDoesNotCarryItsIds) {
    const char* names[] = {"",
                           "0003:16C0:05DE.000A",
                           "0003:16c0:05df.000a",
                           "0003:16C0:05DF",
                           "x/0003:16C0:05DF.1",
                           "0003:16C0:05DF.000A\n"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_THROW(UdevRule({QString::fromLatin1(name), 0x16C0, 0x05DF, "T", "V"}), RuleRefusal);
        EXPECT_THROW(UdevRule({QString::fromLatin1(name), 0x16C0, 0x05DF, "T", "V"}, RuleFor::Service), RuleRefusal);
    }
    EXPECT_NO_THROW(UdevRule({"0005:0001:0002.0010", 1, 2, "", ""}));
}

}  // namespace
