#include "os/VisibleText.h"

#include <gtest/gtest.h>

namespace {

TEST(VisibleText, ControlsAndBrokenBytesBecomeEscapesTextStaysAsItIs) {
    const struct {
        std::string_view Text;
        const char* Visible;
    } cases[] = {
        {"broker.lan:1883", "broker.lan:1883"},
        {"Дача °C € 🌡", "Дача °C € 🌡"},
        {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string_view("nul\0end", 7), "nul\\x00end"},
        {"del\x7f", "del\\x7f"},
        {"next\u0085line csi\u009b2J", "next\\u0085line csi\\u009b2J"},
        {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},
        {"cp1251 \xc4\xe0\xf7\xe0", "cp1251 \\xc4\\xe0\\xf7\\xe0"},
        {"cut \xd0", "cut \\xd0"},
        {"overlong \xc0\xaf \xe0\x80\xaf", "overlong \\xc0\\xaf \\xe0\\x80\\xaf"},
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"beyond \xf4\x90\x80\x80 \xf5", "beyond \\xf4\\x90\\x80\\x80 \\xf5"},
        {"stray \x80\xbf", "stray \\x80\\xbf"},
        {"line\u2028paragraph\u2029end", "line\\u2028paragraph\\u2029end"},
        {"marks \u200e\u200f", "marks \\u200e\\u200f"},
        {"embed \u202a\u202b\u202c\u202d\u202eevil", "embed \\u202a\\u202b\\u202c\\u202d\\u202eevil"},
        {"isolate \u2066\u2067\u2068\u2069", "isolate \\u2066\\u2067\\u2068\\u2069"},
        {"near them \u2027\u202f\u2065\u206a\u200d", "near them \u2027\u202f\u2065\u206a\u200d"},
        {"the line's own \"quotes\" and \\", "the line's own \"quotes\" and \\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Visible);
        EXPECT_EQ(VisibleText(c.Text), c.Visible);
    }
}

// A value cannot end its quotes and fake the fields after it, and what it held can be read back:
// a typed "\x1b" is not an escape character.
TEST(VisibleText, AQuotedValueKeepsItsQuotesAndBackslashesApart) {
    const struct {
        std::string_view Text;
        const char* Quoted;
    } cases[] = {
        {"Термометр", "\"Термометр\""},
        {"", "\"\""},
        {"X\" ProductID=9999 VendorID=\"1", "\"X\\\" ProductID=9999 VendorID=\\\"1\""},
        {"typed \\x1b", "\"typed \\\\x1b\""},
        {"real \x1b", "\"real \\x1b\""},
        {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
        {"new\nline \u202eevil", "\"new\\x0aline \\u202eevil\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Quoted);
        EXPECT_EQ(QuotedText(c.Text), c.Quoted);
    }
}

}  // namespace
