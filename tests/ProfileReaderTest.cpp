/*
 * Pins down how ProfileReader turns the bytes of an ini file into strings, integers and decoded
 * text. Tables of cases go through FromBytes, which needs no disk; later tests write real files
 * into a TempDir and use the constructor that takes a path. The integer rule works on the result
 * of the string rule, so a change to trimming or quote handling shows in both tables. Files that
 * cannot be read must act like empty ones, with Unusable() giving the reason. The case that
 * changes the user and the one with a huge sparse file run through RunInChild.
 */
#include "settings/ProfileReader.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The longest text ReadString gives back, counted in characters; Long2048 is one over the limit
// and must come back as this.
const std::string Long2047(2047, 'a');
const std::string Long2048(2048, 'a');

// One lookup in one file. The file is a std::string, not a C string, because some rows hold NUL
// bytes that would otherwise end the contents early.
struct TextCase {
    const char* name;
    std::string file;
    const char* section;
    const char* key;
    std::string defaultValue;
    std::string expected;
};

// Uses EXPECT, so a failing row does not stop the rows after it, and the trace names the row that
// failed.
void CheckTextCases(const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each row, so no row depends on one before it.
        const ProfileReader reader = ProfileReader::FromBytes(c.file);
        EXPECT_EQ(reader.ReadString(c.section, c.key, c.defaultValue), c.expected);
    }
}

}  // namespace

// The value loses its outer blanks first, then one matching pair of quotes, and is cut to 2047
// characters last. A key that is present but empty gives empty text; the default is for a missing
// key or section. The default follows a rule of its own: trailing spaces go and the length is cut,
// but leading spaces and tabs stay, so "  d\t" comes back unchanged.
TEST(ProfileReaderTest, TextRule) {
    const std::string hid = "[HID]\r\n";
    // The row with 2047 letters in quotes fixes the order of the steps: the raw value has 2049
    // characters, so cutting first would lose the closing quote and leave the opening one in the
    // text. The bytes C0 and E0 differ by 0x20, just as A and a do, yet must not match, because
    // folding stops at ASCII.
    CheckTextCases({
        {"plain value", hid + "ProductName=Thermo\r\n", "HID", "ProductName", "*", "Thermo"},
        {"no file bytes at all", "", "HID", "ProductName", "*", "*"},
        {"missing section", "[VIEW]\r\nProductName=x\r\n", "HID", "ProductName", "*", "*"},
        {"missing key", hid + "VendorName=x\r\n", "HID", "ProductName", "*", "*"},
        {"key of another section", hid + "[VIEW]\r\nProductName=x\r\n", "HID", "ProductName", "*", "*"},
        {"lower-case section and key in file", "[timers]\r\ngettemp=5\r\n", "TIMERS", "GetTemp", "", "5"},
        {"lower-case names asked for", "[TIMERS]\r\nGetTemp=5\r\n", "timers", "gettemp", "", "5"},
        {"mixed case both sides", "[TiMeRs]\r\ngETtEMP=5\r\n", "tImErS", "GetTemp", "", "5"},
        {"case folding is ASCII only", "[\xC0]\r\nk=v\r\n", "\xE0", "k", "d", "d"},
        {"blanks around the value", hid + "ProductName= \t Thermo X \t \r\n", "HID", "ProductName", "*", "Thermo X"},
        {"blanks around the key", hid + " \t ProductName \t =x\r\n", "HID", "ProductName", "*", "x"},
        {"value after the first =", hid + "ProductName=a=b==c\r\n", "HID", "ProductName", "*", "a=b==c"},
        {"double quotes removed", hid + "ProductName=\"Thermo\"\r\n", "HID", "ProductName", "*", "Thermo"},
        {"single quotes removed", hid + "ProductName='Thermo'\r\n", "HID", "ProductName", "*", "Thermo"},
        {"blanks inside quotes kept", hid + "ProductName= \"  My  Thermo \t\" \r\n", "HID", "ProductName", "*",
         "  My  Thermo \t"},
        {"only the outer pair removed", hid + "ProductName=\"\"x\"\"\r\n", "HID", "ProductName", "*", "\"x\""},
        {"mixed quotes kept", hid + "ProductName=\"x'\r\n", "HID", "ProductName", "*", "\"x'"},
        {"opening quote only kept", hid + "ProductName=\"abc\r\n", "HID", "ProductName", "*", "\"abc"},
        {"closing quote only kept", hid + "ProductName=abc\"\r\n", "HID", "ProductName", "*", "abc\""},
        {"single quote character kept", hid + "ProductName=\"\r\n", "HID", "ProductName", "*", "\""},
        {"empty quotes give empty text", hid + "ProductName=\"\"\r\n", "HID", "ProductName", "*", ""},
        {"inner quotes kept", hid + "ProductName=a \"b\" c\r\n", "HID", "ProductName", "*", "a \"b\" c"},
        {"empty ProductName is empty, not the default", hid + "ProductName=\r\n", "HID", "ProductName", "*", ""},
        {"blank-only value is empty", hid + "ProductName= \t \r\n", "HID", "ProductName", "*", ""},
        {"empty value at end of file", hid + "ProductName=", "HID", "ProductName", "*", ""},
        {"2047 characters kept whole", hid + "ProductName=" + Long2047 + "\r\n", "HID", "ProductName", "*", Long2047},
        {"2048 characters cut to 2047", hid + "ProductName=" + Long2048 + "\r\n", "HID", "ProductName", "*", Long2047},
        {"quotes removed before the cut", hid + "ProductName=\"" + Long2047 + "\"\r\n", "HID", "ProductName", "*",
         Long2047},
        {"quoted 2048 cut to 2047", hid + "ProductName=\"" + Long2048 + "\"\r\n", "HID", "ProductName", "*", Long2047},
        {"semicolon comment is part of the value", hid + "ProductName=abc ; note\r\n", "HID", "ProductName", "*",
         "abc ; note"},
        {"hash is part of the value", hid + "ProductName=#abc\r\n", "HID", "ProductName", "*", "#abc"},
        {"value starting with ; is a value", hid + "ProductName=;x\r\n", "HID", "ProductName", "*", ";x"},
        {"default without trailing spaces", "", "HID", "ProductName", "dflt  ", "dflt"},
        {"default keeps leading spaces and tabs", "", "HID", "ProductName", "  d\t", "  d\t"},
        {"long default cut to 2047", "", "HID", "ProductName", Long2048, Long2047},
        {"VendorID hexadecimal is plain text", hid + "VendorID=0x16C0\r\n", "HID", "VendorID", "*", "0x16C0"},
    });
}

// Leading spaces may come before the number, then either a decimal with an optional sign or
// hexadecimal after 0x, x or $ without a sign. The whole text has to fit this form: "5s" gives the
// default, not 5. Hexadecimal is a 32-bit pattern, so $FFFFFFFF is -1, while a decimal beyond the
// int32_t range gives the default and does not wrap.
TEST(ProfileReaderTest, IntegerRule) {
    struct Case {
        const char* value;  // nullptr: no GetTemp key at all
        int32_t expected;
    };
    // No row that holds a good number expects 2, so a number refused by mistake cannot pass as a
    // parsed one.
    constexpr int32_t Default = 2;
    // The limits are tested on both sides: -2147483648 is accepted, 2147483648 is one too many.
    // Leading zeros do not count towards the length, so $0000000000FFFFFFFF still has eight
    // significant digits, while $100000000 has nine and is refused. In the quoted rows the text
    // rule hands over what was inside the quotes: "  5" is a number, "5 " is not. Without quotes
    // the blanks are gone before the number is looked at.
    const Case cases[] = {
        {nullptr, Default},
        {"", Default},
        {"0", 0},
        {"1", 1},
        {"3", 3},
        {"0xA", 10},
        {"0XA", 10},
        {"$A", 10},
        {"$a", 10},
        {"xA", 10},
        {"XA", 10},
        {"0xff", 255},
        {"2.5", Default},
        {"5 s", Default},
        {"5 ;x", Default},
        {"5;x", Default},
        {"5s", Default},
        {"1e3", Default},
        {"+5", 5},
        {"-5", -5},
        {"-0", 0},
        {"- 5", Default},
        {"+ 5", Default},
        {"-", Default},
        {"+", Default},
        {"+-5", Default},
        {"--5", Default},
        {"-0x5", Default},
        {"+0x5", Default},
        {"-$5", Default},
        {"0x-5", Default},
        {"$+5", Default},
        {"$", Default},
        {"x", Default},
        {"0x", Default},
        {"$G", Default},
        {"0xAG", Default},
        {"00x5", Default},
        {"0$5", Default},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", Default},
        {"-2147483649", Default},
        {"99999999999999999999", Default},
        {"0000000000000000000002147483647", INT32_MAX},
        {"-000000000000000000002147483648", INT32_MIN},
        {"007", 7},
        {"$FFFFFFFF", -1},
        {"0xffffffff", -1},
        {"$80000000", INT32_MIN},
        {"0x80000000", INT32_MIN},
        {"$7FFFFFFF", INT32_MAX},
        {"$00000000", 0},
        {"$100000000", Default},      // nine significant digits
        {"0x123456789", Default},     // nine significant digits
        {"$0000000000FFFFFFFF", -1},  // leading zeros beyond eight digits are fine
        {"0x00000000000000001", 1},
        {"\"5\"", 5},    // the text rule removes the quotes first
        {"\"  5\"", 5},  // leading spaces are allowed
        {"\"  -5\"", -5},
        {"\"  $A\"", 10},
        {"\"  0x10\"", 16},
        {"\"5 \"", Default},   // a space after the number is not
        {"\"\t5\"", Default},  // only spaces may lead
        {"\"5 5\"", Default},
        {"  42  ", 42},  // blanks around the value go with the text rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(no key)");
        std::string file = "[TIMERS]\r\n";
        // A null value leaves the key out, while "" writes "GetTemp=" with nothing after it. Both
        // end in the default, one because the key is missing, the other because empty text is no
        // number.
        if (c.value)
            file += "GetTemp="s + c.value + "\r\n";
        const ProfileReader reader = ProfileReader::FromBytes(file);
        EXPECT_EQ(reader.ReadInteger("TIMERS", "GetTemp", Default), c.expected);
    }
    // The default is whatever the caller gives, including the extremes.
    const ProfileReader empty = ProfileReader::FromBytes("");
    // These three have no section to look in, so the result is the default itself, with no range
    // check or reserved value in between.
    EXPECT_EQ(empty.ReadInteger("TIMERS", "Counter", 30), 30);
    EXPECT_EQ(empty.ReadInteger("TIMERS", "AutoHide", -1), -1);
    EXPECT_EQ(empty.ReadInteger("VIEW", "SeriesCount", INT32_MIN), INT32_MIN);
}

// The Windows profile reader's own habits; each row is one choice made in ProfileReader.cpp.
TEST(ProfileReaderTest, OpenBehaviourChoices) {
    // 1,048,576 letters, used as a value, as a junk line and as a key name. The value is cut to
    // 2047, but the key name must match in full. With the section line and the key these contents
    // pass 1 MiB and are still read, so the size limit tested further down belongs to files opened
    // by path, not to FromBytes.
    const std::string megabyte(1 << 20, 'z');
    // The first section of a name hides later ones even when it is empty. A NUL ends the content
    // of its line but not the file: "Product\0Name=x" is left without its =, so it is no key, and
    // a quoted value loses its closing quote and keeps the opening one. In the second UTF-16 row
    // the units D83C DF21 form one pair, U+1F321, which comes back as F0 9F 8C A1; the D800 after
    // it has no partner and becomes U+FFFD, EF BF BD.
    CheckTextCases({
        {"duplicate key: first wins", "[TIMERS]\nGetTemp=3\nGetTemp=4\n", "TIMERS", "GetTemp", "d", "3"},
        {"duplicate key differing in case: first wins", "[TIMERS]\ngettemp=3\nGETTEMP=4\n", "TIMERS", "GetTemp", "d",
         "3"},
        {"duplicate section: first wins", "[TIMERS]\nGetTemp=3\n[VIEW]\n[TIMERS]\nGetTemp=4\n", "TIMERS", "GetTemp",
         "d", "3"},
        {"duplicate section: keys of the second never found", "[TIMERS]\nGetTemp=3\n[timers]\nCounter=9\n", "TIMERS",
         "Counter", "d", "d"},
        {"section after an empty first occurrence is ignored", "[TIMERS]\n[VIEW]\n[TIMERS]\nCounter=9\n", "TIMERS",
         "Counter", "d", "d"},
        {"leading blanks on a section line", " \t\v[TIMERS]\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"leading blanks on a key line", "[TIMERS]\n \t\vGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"blanks inside the brackets", "[ \tTIMERS \v]\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"text after ] ignored", "[TIMERS] ; timers\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"key after ] on the same line ignored", "[TIMERS]GetTemp=3\n", "TIMERS", "GetTemp", "d", "d"},
        {"section name stops at the first ]", "[TIM]ERS]\nGetTemp=3\n", "TIM", "GetTemp", "d", "3"},
        {"missing ] ends at the line end", "[TIMERS\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"[ inside a section name", "[[TIMERS]\nGetTemp=3\n", "[TIMERS", "GetTemp", "d", "3"},
        {"empty section name asked as empty", "[]\nk=v\n", "", "k", "d", "v"},
        {"key line without = is no key", "[HID]\nProductName\n", "HID", "ProductName", "*", "*"},
        {"key line without = then a real one", "[HID]\nProductName\nProductName=x\n", "HID", "ProductName", "*", "x"},
        {"comment line holding =", "[TIMERS]\n;GetTemp=5\n", "TIMERS", "GetTemp", "d", "d"},
        {"indented comment line", "[TIMERS]\n \t;GetTemp=5\nGetTemp=6\n", "TIMERS", "GetTemp", "d", "6"},
        {"comment can never be asked for", "[TIMERS]\n;GetTemp=5\n", "TIMERS", ";GetTemp", "d", "d"},
        {"hash line is a key named #GetTemp", "[TIMERS]\n#GetTemp=5\n", "TIMERS", "GetTemp", "d", "d"},
        {"keys before the first section are unreachable", "GetTemp=5\n[TIMERS]\n", "TIMERS", "GetTemp", "d", "d"},
        {"keys before the first section not under empty name", "k=v\n[S]\n", "", "k", "d", "d"},
        {"CR LF line ends", "[TIMERS]\r\nGetTemp=3\r\n", "TIMERS", "GetTemp", "d", "3"},
        {"LF-only line ends", "[TIMERS]\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"CR-only line ends", "[TIMERS]\rGetTemp=3\rCounter=4\r", "TIMERS", "Counter", "d", "4"},
        {"mixed line ends", "[HID]\rVendorName=v\n[TIMERS]\r\nGetTemp=3\n\rCounter=4", "TIMERS", "Counter", "d", "4"},
        {"CR is never part of a value", "[HID]\r\nProductName=x\r\n", "HID", "ProductName", "*", "x"},
        {"last line without line end", "[HID]\nProductName=x", "HID", "ProductName", "*", "x"},
        {"UTF-8 BOM does not join the first line", "\xEF\xBB\xBF[TIMERS]\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "3"},
        {"BOM only once", "\xEF\xBB\xBF\xEF\xBB\xBF[TIMERS]\nGetTemp=3\n", "TIMERS", "GetTemp", "d", "d"},
        {"UTF-16 file reads as Unicode", "\xFF\xFE[\0T\0I\0M\0E\0R\0S\0]\0\r\0\n\0G\0e\0t\0T\0e\0m\0p\0=\0003\0"s,
         "TIMERS", "GetTemp", "d", "3"},
        {"UTF-16 Cyrillic and a character beyond the first plane",
         "\xFF\xFE[\0H\0]\0\n\0k\0=\0\x22\x04\x3C\xD8\x21\xDF\x00\xD8!\0"s, "H", "k", "d",
         "\xD0\xA2\xF0\x9F\x8C\xA1\xEF\xBF\xBD!"},
        {"NUL cuts a value", "[HID]\nProductName=ab\0cd\n"s, "HID", "ProductName", "*", "ab"},
        {"NUL cuts a quoted value before its closing quote", "[HID]\nProductName=\"ab\0cd\"\n"s, "HID", "ProductName",
         "*", "\"ab"},
        {"NUL before = leaves no key", "[HID]\nProduct\0Name=x\n"s, "HID", "Product", "*", "*"},
        {"NUL in a section line", "[HID\0junk]\nProductName=x\n"s, "HID", "ProductName", "*", "x"},
        {"lines after a NUL still read", "[HID]\n\0\0\0\nProductName=x\n"s, "HID", "ProductName", "*", "x"},
        {"vertical tab trimmed like a blank", "[TIMERS]\nGetTemp=\v3\v\n", "TIMERS", "GetTemp", "d", "3"},
        {"form feed is not a blank", "[TIMERS]\nGetTemp=\f3\n", "TIMERS", "GetTemp", "d", "\f3"},
        {"names asked for lose spaces", "[TIMERS]\nGetTemp=3\n", " TIMERS ", "  GetTemp ", "d", "3"},
        {"names asked for keep tabs", "[TIMERS]\nGetTemp=3\n", "TIMERS", "\tGetTemp", "d", "d"},
        {"empty key name asked for", "[TIMERS]\n=3\n", "TIMERS", "", "d", "d"},
        {"very long value line", "[HID]\nProductName=" + megabyte + "\n", "HID", "ProductName", "*",
         std::string(2047, 'z')},
        {"very long junk line before the key", "[HID]\n" + megabyte + "\nProductName=x\n", "HID", "ProductName", "*",
         "x"},
        {"very long key name", "[HID]\n" + megabyte + "=x\n", "HID", megabyte.c_str(), "*", "x"},
        {"lone bracket", "[", "", "k", "d", "d"},
        {"lone =", "=", "", "", "d", "d"},
        {"Windows-1251 bytes are passed through", "[HID]\nProductName=\xD2\xE5\xF0\xEC\xEE\n", "HID", "ProductName",
         "*", "\xD2\xE5\xF0\xEC\xEE"},
    });
}

// Utf8() tells how the bytes from ReadString are to be understood. Plain ASCII without a BOM
// reports false, and a BOM alone is not enough for true: what follows must be valid UTF-8 as well.
// A UTF-16 file reports true because its strings are handed out as UTF-8.
TEST(ProfileReaderTest, Utf8Detection) {
    struct Case {
        const char* name;
        std::string bytes;
        bool utf8;
    };
    // Windows-1251 text is told apart by its byte order: D2 opens a two-byte sequence, but the E5
    // after it is no continuation byte (80 to BF). C0 AF would decode to 2F, a slash that fits in
    // one byte, so it is refused as overlong. F4 8F BF BF is U+10FFFF, the last code point; F4 90
    // 80 80 would be U+110000.
    const Case cases[] = {
        {"empty file", "", false},
        {"ASCII only", "[HID]\nProductName=Thermo\n", false},
        {"ASCII with NUL", "[HID]\0\n"s, false},
        {"BOM and ASCII", "\xEF\xBB\xBF[HID]\nProductName=Thermo\n", true},
        {"BOM only", "\xEF\xBB\xBF", true},
        {"UTF-8 Cyrillic", "[HID]\nProductName=\xD0\xA2\xD0\xB5\xD1\x80\xD0\xBC\n", true},
        {"BOM and UTF-8 Cyrillic", "\xEF\xBB\xBF[HID]\nProductName=\xD0\xA2\xD0\xB5\n", true},
        {"four-byte sequence", "k=\xF0\x9F\x8C\xA1\n", true},
        {"U+10FFFF", "k=\xF4\x8F\xBF\xBF", true},
        {"Windows-1251 Cyrillic", "[HID]\nProductName=\xD2\xE5\xF0\xEC\xEE\n", false},
        {"BOM and invalid rest", "\xEF\xBB\xBFk=\xD2\xE5\xF0\n", false},
        {"partial BOM", "\xEF\xBB[HID]\n", false},
        {"overlong slash", "k=\xC0\xAF", false},
        {"overlong three-byte", "k=\xE0\x80\xAF", false},
        {"overlong four-byte", "k=\xF0\x80\x80\xAF", false},
        {"UTF-16 surrogate", "k=\xED\xA0\x80", false},
        {"above U+10FFFF", "k=\xF4\x90\x80\x80", false},
        {"F5 lead byte", "k=\xF5\x80\x80\x80", false},
        {"lone continuation byte", "k=\x80", false},
        {"truncated at end of file", "k=\xD0", false},
        {"truncated four-byte at end", "k=\xF0\x9F\x8C", false},
        {"lead byte followed by ASCII", "k=\xD0x\n", false},
        {"UTF-16LE BOM", "\xFF\xFE[\0H\0]\0"s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileReader::FromBytes(c.bytes).Utf8(), c.utf8);
    }
}

// Text is the value in the file's own code page: Windows-1251 unless the file is UTF-8 or UTF-16,
// the default decoded the same way.
TEST(ProfileReaderTest, TextIsDecodedAsTheFileIs) {
    // In the two missing-key rows the other key's value settles the encoding. The lone D2 makes
    // the file Windows-1251, so the default A8 is Ё; D0 A2 makes it UTF-8, where the same letter
    // has to be given as D0 81.
    const struct {
        const char* name;
        std::string bytes;
        const char* defaultValue;
        QString text;
    } cases[] = {
        {"Windows-1251", "[HID]\nProductName=\xD2\xE5\xF0\xEC\xEE\n", "", QStringLiteral(u"Термо")},
        {"UTF-8", "[HID]\nProductName=\xD0\xA2\xD0\xB5\xD1\x80\xD0\xBC\xD0\xBE\n", "", QStringLiteral(u"Термо")},
        {"UTF-8 with BOM, ASCII", "\xEF\xBB\xBF[HID]\nProductName=Thermo\n", "", QStringLiteral("Thermo")},
        {"UTF-16LE", "\xFF\xFE[\0H\0I\0D\0]\0\n\0P\0r\0o\0d\0u\0c\0t\0N\0a\0m\0e\0=\0\x22\x04\x35\x04"s, "",
         QStringLiteral(u"Те")},
        {"missing key, Windows-1251 file", "[HID]\nVendorName=\xD2\n", "\xA8", QStringLiteral(u"Ё")},
        {"missing key, UTF-8 file", "[HID]\nVendorName=\xD0\xA2\n", "\xD0\x81", QStringLiteral(u"Ё")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProfileReader::FromBytes(c.bytes).Text("HID", "ProductName", c.defaultValue), c.text);
    }
}

namespace {

// Owns a new directory under the system's temporary one and deletes it with its contents at the
// end of the test. Creation can fail without an exception; Path() is empty then, which is what the
// ASSERT_FALSE checks on Path() look for.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvelin-ini-XXXXXX").string();
        // mkdtemp writes the final name over the X characters in place, so it needs the string's
        // own writable buffer, and pattern holds the real path afterwards.
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempDir() {
        // Nothing was created, so there is nothing to delete.
        if (path_.empty())
            return;
        // The overloads taking an error_code report failure without throwing; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        // Deleting entries needs write and search permission on the directory itself, so the
        // owner's rights are put back before remove_all.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// What a reader must give when its file yields nothing. Apart from VendorID and AutoHide, which
// ReadsFiles leaves out of its file, the defaults differ from the values written there, so
// contents that were read after all would show: GetTemp would be 10, not 2.
void ExpectAllDefaults(const ProfileReader& reader) {
    EXPECT_EQ(reader.ReadString("HID", "ProductName", "*"), "*");
    EXPECT_EQ(reader.ReadString("HID", "VendorID", "*"), "*");
    EXPECT_EQ(reader.ReadInteger("TIMERS", "GetTemp", 2), 2);
    EXPECT_EQ(reader.ReadInteger("TIMERS", "AutoHide", -1), -1);
    EXPECT_EQ(reader.ReadInteger("VIEW", "SeriesCount", 5), 5);
    // The file in ReadsFiles is UTF-8 with a BOM, so once it is made unreadable this has to change
    // from true to false.
    EXPECT_FALSE(reader.Utf8());
}

}  // namespace

// The same rules through a file on disk, then the paths that have to end in defaults: missing, a
// directory, a FIFO, an empty name and a file without read permission.
TEST(ProfileReaderTest, ReadsFiles) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::filesystem::path file = dir.Path() / "KORVELIN.ini";
    {
        // The inner block closes the stream before the reader opens the file; without it the text
        // could still sit in the stream's buffer.
        std::ofstream out(file, std::ios::binary);
        out << "\xEF\xBB\xBF[HID]\r\n"
               "ProductName = \"\xD0\xA2\xD0\xB5\xD1\x80\xD0\xBC\xD0\xBE \"\r\n"
               "VendorName=\r\n"
               "[timers]\r\n"
               "gettemp=$A\r\n"
               "Counter=2.5\r\n"
               "[VIEW]\r\n"
               "SeriesCount=0x7FFFFFFF\r\n";
    }
    const ProfileReader reader(file.string());
    EXPECT_TRUE(reader.Utf8());
    // The blanks around = are dropped, but the one before the closing quote belongs to the value
    // and stays.
    EXPECT_EQ(reader.ReadString("HID", "ProductName", "*"), "\xD0\xA2\xD0\xB5\xD1\x80\xD0\xBC\xD0\xBE ");
    EXPECT_EQ(reader.ReadString("HID", "VendorName", "*"), "");
    EXPECT_EQ(reader.ReadString("HID", "VendorID", "*"), "*");
    // The file has timers and gettemp in lower case, and $A is 10.
    EXPECT_EQ(reader.ReadInteger("TIMERS", "GetTemp", 2), 10);
    // The file says 2.5; the default of 30 shows that it was refused, not shortened to 2.
    EXPECT_EQ(reader.ReadInteger("TIMERS", "Counter", 30), 30);
    EXPECT_EQ(reader.ReadInteger("TIMERS", "AutoHide", -1), -1);
    EXPECT_EQ(reader.ReadInteger("VIEW", "SeriesCount", 5), INT32_MAX);

    {
        SCOPED_TRACE("missing file");
        ExpectAllDefaults(ProfileReader((dir.Path() / "missing.ini").string()));
    }
    {
        SCOPED_TRACE("a directory");
        std::filesystem::create_directory(dir.Path() / "dir.ini");
        ExpectAllDefaults(ProfileReader((dir.Path() / "dir.ini").string()));
    }
    {
        SCOPED_TRACE("a FIFO does not block");
        const std::string fifo = (dir.Path() / "fifo.ini").string();
        // Opening a FIFO for reading normally waits until someone opens it for writing, and nobody
        // does here, so a reader that simply opened it would hang the test. The ASSERT matters
        // because a FIFO that was never made would give defaults too.
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        ExpectAllDefaults(ProfileReader(fifo));
    }
    {
        SCOPED_TRACE("empty file name");
        ExpectAllDefaults(ProfileReader(""));
    }
    if (::geteuid() != 0) {  // root reads a file whatever its mode says
        SCOPED_TRACE("unreadable file");
        // Has to come last, as the file can no longer be read from here on. TempDir can still
        // delete it, since that depends on the rights of the directory and not on those of the
        // file.
        std::filesystem::permissions(file, std::filesystem::perms::none);
        ExpectAllDefaults(ProfileReader(file.string()));
    }
}

// A file that is there and reads as empty tells why, for the service to say; a missing one is no
// problem.
TEST(ProfileReaderTest, AFileThatIsThereButCannotBeReadTellsWhy) {
    TempDir dir;
    const std::string path = (dir.Path() / "KORVELIN.ini").string();
    // Make puts something at the shared path, and Why is the exact text expected from Unusable().
    // An empty Why means there is nothing to report.
    const struct {
        const char* Name;
        std::function<void()> Make;
        const char* Why;
    } cases[] = {
        {"missing", [] {}, ""},
        {"a settings file", [&] { std::ofstream(path) << "[TIMERS]\nGetTemp=7\n"; }, ""},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "is a folder"},
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, "is no regular file"},
        {"over 1 MiB",
         [&] {
             // The temporary stream is closed at the end of this statement, so the new size is set
             // on a finished file.
             std::ofstream(path) << "[TIMERS]\n";
             // 1,048,577 bytes, one more than the limit. The added part reads as zeros and need
             // not be written out.
             std::filesystem::resize_file(path, (1 << 20) + 1);
         },
         "is larger than 1 MiB"},
        {"a loop of links", [&] { std::filesystem::create_symlink(path, path); },
         "cannot be read: Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The rows share one path, so what the previous one left has to go first. This removes an
        // empty folder and a FIFO too, takes away a link itself without following it, and accepts
        // that nothing is there.
        std::filesystem::remove(path);
        c.Make();
        EXPECT_EQ(ProfileReader(path).Unusable(), c.Why);
    }
    // An empty name is treated like a missing file: defaults and no reason.
    EXPECT_EQ(ProfileReader("").Unusable(), "");

    // The last row left a link pointing to itself, through which the write below could not open a
    // file.
    std::filesystem::remove(path);
    std::ofstream(path) << "[TIMERS]\nGetTemp=7\n";
    std::filesystem::permissions(path, std::filesystem::perms::none);
    const auto nobody = Nobody();
    // Done through RunInChild so that giving up root does not carry over to the tests after this
    // one. The child answers with its exit status: 0 for the expected reason, 1 for another one, 2
    // when it is root and cannot become someone else.
    const ChildOutcome unreadable = RunInChild([&] {
        // Root is not stopped by file modes, so it must change user first; any other user goes
        // straight to the check.
        if (::geteuid() == 0 && !(nobody && Become(*nobody)))
            return 2;
        return ProfileReader(path).Unusable() == "cannot be read: Permission denied" ? 0 : 1;
    });
    // Status 2 means the question could not be asked, which is neither a pass nor a failure.
    if (unreadable.ExitStatus == 2)
        GTEST_SKIP() << "root reads every file, and no other user to become";
    EXPECT_EQ(unreadable.ExitStatus, 0) << "an unreadable file";
}

// The cut after 2047 characters counts the characters of the file's own encoding, never cutting one.
TEST(ProfileReaderTest, TheCutCountsCharactersNotBytes) {
    // Repeats a whole string, because the count constructor of std::string repeats one char and
    // these letters take two or four bytes.
    const auto times = [](const std::string& text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += text;
        return out;
    };
    const std::string zhe = "\xD0\x96";  // Ж
    const std::string thermometer = "\xF0\x9F\x8C\xA1";
    // The same letter as zhe, U+0416, with the low byte first.
    const std::string zheUtf16 = "\x16\x04";
    std::string keyUtf16;
    // An ASCII character in UTF-16LE is its byte followed by a zero. The braces build a string of
    // these two chars; parentheses would mean c copies of NUL.
    for (const char c : std::string("[HID]\r\nProductName="))
        keyUtf16 += std::string{c, '\0'};
    // 1100 letters of two bytes make 2200 bytes, over 2047 as bytes but not as characters, so
    // nothing is cut; 2100 letters come back as 2047, which is 4094 bytes. In the third row 2046
    // letters are followed by two four-byte characters: the first is number 2047 and stays whole,
    // the second is dropped.
    CheckTextCases({
        {"UTF-8: 1100 Cyrillic letters stay whole", "[HID]\nProductName=" + times(zhe, 1100) + "\n", "HID",
         "ProductName", "*", times(zhe, 1100)},
        {"UTF-8: 2100 Cyrillic letters give 2047", "[HID]\nProductName=" + times(zhe, 2100) + "\n", "HID",
         "ProductName", "*", times(zhe, 2047)},
        {"UTF-8: a four-byte character at the cut", "[HID]\nProductName=" + Long2047.substr(1) + times(thermometer, 2),
         "HID", "ProductName", "*", Long2047.substr(1) + thermometer},
        {"UTF-16: 2100 Cyrillic letters give 2047", "\xFF\xFE" + keyUtf16 + times(zheUtf16, 2100), "HID", "ProductName",
         "*", times(zhe, 2047)},
        {"Windows-1251: 2100 letters give 2047 bytes", "[HID]\nProductName=" + std::string(2100, '\xC6') + "\n", "HID",
         "ProductName", "*", std::string(2047, '\xC6')},
    });
}

// No settings file comes near a mebibyte; a larger file is not read at all (all defaults), so a
// huge or sparse file neither fills the memory nor holds up the start.
TEST(ProfileReaderTest, AFileLargerThanOneMebibyteIsNotRead) {
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string head = "[TIMERS]\r\nGetTemp=7\r\n";
    // Fills the file up to size with line feeds, which are empty lines and leave GetTemp alone.
    // The size must not be below that of head, as the unsigned subtraction would wrap round to a
    // huge count.
    const auto write = [&](const char* name, std::size_t size) {
        const std::string path = (dir.Path() / name).string();
        std::ofstream(path, std::ios::binary) << head << std::string(size - head.size(), '\n');
        return path;
    };
    // The limit is inclusive: exactly 1 MiB is read and gives 7, one byte more gives the default
    // 2.
    EXPECT_EQ(ProfileReader(write("full.ini", 1 << 20)).ReadInteger("TIMERS", "GetTemp", 2), 7);
    EXPECT_EQ(ProfileReader(write("over.ini", (1 << 20) + 1)).ReadInteger("TIMERS", "GetTemp", 2), 2);

    const std::string sparse = write("sparse.ini", head.size());
    // The shift is done in off_t because 8 << 30 does not fit in an int. truncate only lengthens
    // the file, so its 8 GiB are a hole and not written data.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{8} << 30), 0);
    // The time limit turns a reader that works through the whole hole into a failure here, not a
    // test run that stalls.
    const ChildOutcome outcome =
        RunInChild([&] { return ProfileReader(sparse).ReadInteger("TIMERS", "GetTemp", 2) == 2 ? 0 : 1; },
                   std::chrono::seconds(5));
    EXPECT_FALSE(outcome.Hung) << "reading an 8 GiB sparse file held up the start";
    EXPECT_EQ(outcome.ExitStatus, 0);
}
