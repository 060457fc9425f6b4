#include "os/CharacterLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// The test program's locale is put back whatever a case did to it.
class CharacterLocale : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_ = std::setlocale(LC_ALL, nullptr);
};

std::string Current(int category) { return std::setlocale(category, nullptr); }

TEST_F(CharacterLocale, OnlyCAndPosixAreReplacedByCUtf8) {
    const struct {
        const char* Start;
        const char* After;
    } cases[] = {
        {"C", "C.UTF-8"},
        {"POSIX", "C.UTF-8"},
        // a UTF-8 locale already, kept as it was spelled
        {"C.utf8", "C.utf8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Start);
        ASSERT_NE(std::setlocale(LC_ALL, c.Start), nullptr);
        UseUtf8CharactersUnderC();
        EXPECT_EQ(Current(LC_CTYPE), c.After);
    }
}

// The device strings hidapi decodes: a Cyrillic product name comes out whole, and number formats
// and the rest stay C.
TEST_F(CharacterLocale, UnderCUtf8NamesDecodeAndOnlyTheCharacterTypeChanges) {
    const char* name = "Термометр";
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(std::mbstowcs(nullptr, name, 0), static_cast<size_t>(-1));

    UseUtf8CharactersUnderC();

    wchar_t wide[16] = {};
    ASSERT_EQ(std::mbstowcs(wide, name, 16), 9u);
    EXPECT_EQ(std::wstring(wide), L"Термометр");
    for (int category : {LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES})
        EXPECT_EQ(Current(category), "C") << category;
}

}  // namespace
