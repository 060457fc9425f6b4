// libFuzzer target: arbitrary bytes as the settings file, read the way the program reads it.
#include "settings/ProfileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

struct Query {
    std::string_view section;
    std::string_view key;
};

// clang-format off
constexpr Query Queries[] = {
    {"HID", "ProductName"}, {"HID", "VendorName"},   {"HID", "ProductID"},  {"HID", "VendorID"},
    {"TIMERS", "GetTemp"},  {"TIMERS", "Counter"},   {"TIMERS", "AutoHide"}, {"VIEW", "SeriesCount"},
    {"timers", "gettemp"},  {" HID ", " VendorID "}, {"", "k"},             {"", ""},
};
// clang-format on

void Require(bool condition) {
    if (!condition)
        std::abort();
}

// At most 2047 characters: bytes of a Windows-1251 file, whole characters of a Unicode one, so the
// value never ends inside a character.
void CheckLength(const ProfileReader& reader, const std::string& text) {
    if (!reader.Utf8()) {
        Require(text.size() <= 2047);
        return;
    }
    std::size_t characters = 0;
    for (const char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    Require(characters <= 2047);
    if (!text.empty()) {
        std::size_t last = text.size() - 1;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        const auto lead = static_cast<unsigned char>(text[last]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        Require(text.size() - last == length);
    }
}

void Check(const ProfileReader& reader, std::string_view section, std::string_view key) {
    const std::string text = reader.ReadString(section, key, "*");
    CheckLength(reader, text);
    // A usable number does not depend on the default; an unusable one gives exactly the default.
    const int32_t a = reader.ReadInteger(section, key, 0);
    const int32_t b = reader.ReadInteger(section, key, 1);
    Require(a == b || (a == 0 && b == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ProfileReader reader = ProfileReader::FromBytes(bytes);
    for (const Query& q : Queries)
        Check(reader, q.section, q.key);

    // Names taken from the input itself reach the matching paths that fixed names rarely do.
    const std::string_view section = bytes.substr(0, 8);
    const std::string_view key = bytes.substr(section.size(), 8);
    Check(reader, section, key);

    // A UTF-8 byte-order mark in front changes nothing but Utf8(), which then tells validity alone;
    // in front of a UTF-16 file's own mark it makes a different file, so those are left out.
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    constexpr std::string_view Utf16Bom = "\xFF\xFE";
    if (bytes.substr(0, Bom.size()) != Bom && bytes.substr(0, Utf16Bom.size()) != Utf16Bom && size < 4096) {
        const ProfileReader withBom = ProfileReader::FromBytes(std::string(Bom) + std::string(bytes));
        for (const Query& q : Queries) {
            Require(withBom.ReadString(q.section, q.key, "*") == reader.ReadString(q.section, q.key, "*"));
        }
        if (reader.Utf8())
            Require(withBom.Utf8());
    }
    return 0;
}
