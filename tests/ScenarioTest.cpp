#include "simulation/Scenario.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

namespace {

using Action = ScenarioStep::Action;

TEST(Scenario, ReadsEveryKindOfStep) {
    const auto steps = ParseScenario(
        "# a comment\n"
        "\n"
        "0    plug   s1 vendor=\"Acme Labs\" product=\"Thermo #2\" vid=5824 pid=1503 feature=9\n"
        "0.5  report s1 00 00 17 08 55 aa   # trailing comment\r\n"
        "6.5  fail   s1\n"
        "7    hang   s1 2.5\n"
        "9    unplug s1\n"
        "10   plug   s2 pid=7 product=\"\"\n"
        "12   quit\n");
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].What, Action::Plug);
    EXPECT_EQ(steps[0].Vendor, "Acme Labs");
    EXPECT_EQ(steps[0].Product, "Thermo #2");
    EXPECT_EQ(steps[0].VendorId, 5824);
    EXPECT_EQ(steps[0].ProductId, 1503);
    EXPECT_EQ(steps[1].Seconds, 0.5);
    EXPECT_EQ(steps[1].Bytes, (std::vector<uint8_t>{0, 0, 0x17, 0x08, 0x55, 0xAA}));
    EXPECT_EQ(steps[2].What, Action::Fail);
    EXPECT_EQ(steps[3].What, Action::Hang);
    EXPECT_EQ(steps[3].Id, "s1");
    EXPECT_EQ(steps[3].HangSeconds, 2.5);
    EXPECT_EQ(steps[4].What, Action::Unplug);
    EXPECT_EQ(steps[5].Vendor, "");
    EXPECT_EQ(steps[5].VendorId, 0);
    EXPECT_EQ(steps[5].Feature, 9);
    EXPECT_EQ(steps[6].What, Action::Quit);
    EXPECT_EQ(steps[6].Line, 9);
}

TEST(Scenario, MalformedLinesNameTheirLine) {
    const char* bad[] = {
        "x plug s1",
        "1 explode s1",
        "1 plug",
        "1 plug s1 vid=70000",
        "1 plug s1 vid=0x10",
        "1 plug s1 colour=\"red\"",
        "1 plug s1 vendor=Acme",
        "1 plug s1 product=\"open",
        "1 report s1 1FF",
        "1 report s1 zz",
        "1 fail s1 extra",
        "1 quit now",
        "-1 quit",
        "nan quit",
        "1 hang s1",
        "1 hang s1 x",
        "1 hang s1 1 2",
        // beyond the longest wait the timers hold: these used to wrap into short or endless waits
        "2147484 quit",
        "4294968 quit",
        "1e300 quit",
        "1 hang s1 2147483.648",
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        try {
            ParseScenario(std::string("# first\n") + line + "\n");
            ADD_FAILURE() << "accepted";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()).rfind("line 2:", 0), 0u) << error.what();
        }
    }
}

TEST(Scenario, QuotedTextsTakeALineFeedAndABackslashEscaped) {
    const struct {
        const char* Written;
        const char* Meant;
    } cases[] = {
        {R"("Thermo\nSUBSYSTEM=\n")", "Thermo\nSUBSYSTEM=\n"},
        {R"("C:\\temp\\")", "C:\\temp\\"},
        {R"("C:\temp")", "C:\\temp"},  // any other backslash stays as written
        {R"("\\n")", "\\n"},
        {R"("ends in \")", "ends in \\"},
    };
    for (const auto& [written, meant] : cases) {
        SCOPED_TRACE(written);
        const auto steps = ParseScenario(std::string("0 plug s1 product=") + written + " vendor=" + written + "\n");
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0].Product, meant);
        EXPECT_EQ(steps[0].Vendor, meant);
    }
}

TEST(Scenario, TheLongestTimeTheTimersHoldIsTakenAsItStands) {
    const auto steps = ParseScenario("2147483.647 hang s1 2147483.647\n");
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].Seconds, ScenarioStep::MaxSeconds);
}

TEST(Scenario, FilesThatAreNoScenarioAreRefusedWithAReason) {
    QTemporaryDir dir;
    const std::string big = dir.filePath("big").toStdString();
    {
        std::ofstream file(big);
        file << std::string(MaxScenarioBytes, '#') << "\n";
    }
    const std::string unreadable = dir.filePath("unreadable").toStdString();
    std::ofstream(unreadable) << "1 quit\n";
    chmod(unreadable.c_str(), 0);
    const bool root = geteuid() == 0;  // root reads whatever the mode says

    struct Case {
        std::string File, Reason;
    };
    std::vector<Case> cases = {{dir.path().toStdString(), "not a regular file"},
                               {"/dev/zero", "not a regular file"},
                               {dir.filePath("missing").toStdString(), "cannot read it"},
                               {big, "longer than 1048576 bytes"}};
    if (!root)
        cases.push_back({unreadable, "cannot read it"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        try {
            LoadScenario(c.File);
            ADD_FAILURE() << "accepted";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.Reason, 0), 0u) << error.what();
        }
    }
}

}  // namespace
