/*
 * Checks conversion between Windows-1251 bytes and QString in both directions, over every byte
 * value and over characters the code page lacks. The last test repeats a short conversion in a
 * child process where the C library's converter directories are covered, and hands its verdict
 * back as an exit status.
 */
#include "os/CodePage.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <glob.h>
#include <iconv.h>
#include <sched.h>
#include <sys/mount.h>

namespace {

TEST(CodePage, EveryByteReadsAsItsCharacterAndWritesBackTheSame) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        // Built with a length, so that byte 0 gives a string of one character instead of an empty
        // one.
        const std::string byte(1, static_cast<char>(b));
        const QString text = FromWindows1251(byte);
        ASSERT_EQ(text.size(), 1);
        if (b == 0x98) {  // the one byte without a character
            EXPECT_EQ(text[0], QChar(0xFFFD));
            EXPECT_EQ(ToWindows1251(text), "?");
        } else {
            EXPECT_EQ(ToWindows1251(text), byte);
        }
    }
    // The round trip above would also pass with two characters swapped in both directions; these
    // fixed pairs tie bytes to the right characters.
    EXPECT_EQ(FromWindows1251("\xC0\xDF\xE0\xFF\xA8\xB8\xB0\xB9\x88\x96\xA0\x80\xBF"),
              QString::fromUtf8("АЯаяЁё°№€–\u00A0Ђї"));
}

TEST(CodePage, CharactersTheCodePageLacksAreWrittenAsQuestionMarks) {
    // The expected literal is split after \xB0 because a hex escape takes in every hex digit that
    // follows, including the C. The thermometer sign is two UTF-16 units but must give a single
    // question mark.
    EXPECT_EQ(ToWindows1251(QString::fromUtf8("Термометр 23.50°C é ✓ 🌡 Ω")),
              "\xD2\xE5\xF0\xEC\xEE\xEC\xE5\xF2\xF0 23.50\xB0"
              "C ? ? ? ?");
    EXPECT_EQ(ToWindows1251(QString(QChar(0xD800))), "?");  // a lone surrogate
    EXPECT_EQ(ToWindows1251(QString(QChar(0xFFFD))), "?");
}

// Distributions split rarely used converters off the C library: with them gone (an empty file
// system over the converters' directory, in a private mount namespace) both directions still work.
TEST(CodePage, NeedsNoneOfTheCLibrarysConverters) {
    if (geteuid() != 0)
        GTEST_SKIP() << "hiding the C library's converters needs root, for a private mount namespace";
    // Values after NoNamespace continue as 78 and 79, so each way the set-up can fail keeps its
    // own exit status.
    enum { Converted, Wrong, NoNamespace = 77, NoConverterDirectory, ConverterStillThere };
    const ChildOutcome outcome = RunInChild([] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return int{NoNamespace};
        glob_t found{};
        glob("/usr/lib{,64,/*}/gconv", GLOB_BRACE | GLOB_ONLYDIR, nullptr, &found);
        int hidden = 0;
        // Adds one for each mount that succeeds, so zero below means either no directory was found
        // or none could be covered.
        for (std::size_t i = 0; i < found.gl_pathc; ++i)
            hidden += mount("none", found.gl_pathv[i], "tmpfs", MS_RDONLY, "size=4k") == 0;
        globfree(&found);
        if (hidden == 0)
            return int{NoConverterDirectory};
        // Opening the converter has to fail here; otherwise the conversions below could succeed
        // with its help and prove nothing.
        if (iconv_open("CP1251", "UTF-8") != reinterpret_cast<iconv_t>(-1))
            return int{ConverterStillThere};
        const bool right = ToWindows1251(QString::fromUtf8("Ёж 23.50°C ✓")) == "\xA8\xE6 23.50\xB0\x43 ?" &&
                           FromWindows1251("\xD2\xE5\xF0\xEC\xEE \xB0") == QString::fromUtf8("Термо °");
        return int{right ? Converted : Wrong};
    });
    if (outcome.ExitStatus == NoNamespace)
        GTEST_SKIP() << "this system refuses a private mount namespace (unshare)";
    ASSERT_NE(outcome.ExitStatus, NoConverterDirectory) << "found no directory of the C library's converters";
    ASSERT_NE(outcome.ExitStatus, ConverterStillThere) << "the converter was still reachable";
    EXPECT_EQ(outcome.ExitStatus, Converted);
}

}  // namespace
