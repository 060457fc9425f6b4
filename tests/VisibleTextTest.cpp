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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Visible);
        EXPECT_EQ(VisibleText(c.Text), c.Visible);
    }
}

}  // namespace
