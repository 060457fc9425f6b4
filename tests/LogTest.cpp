#include "os/Log.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Each kind of line as it reaches stderr: by hand with the program's name, in the journal with the
// priority that lets `journalctl -p warning` show the problems alone, in the window without changes.
TEST(Log, EveryLineCarriesItsPriorityInTheJournalAndOnlyThere) {
    const struct {
        const char* Form;
        std::function<void()> Start;
        const char* Said;
    } cases[] = {
        {"the journal", [] { Log::StartForJournal(true); }, "<3>cannot write\n<4>key refused\n<6>device attached\n"},
        {"by hand", [] { Log::Start("korvelind", true); },
         "korvelind: cannot write\nkorvelind: key refused\nkorvelind: device attached\n"},
        {"the window", [] { Log::Start("korvelin", false); }, "korvelin: cannot write\nkorvelin: key refused\n"},
        {"the journal without changes", [] { Log::StartForJournal(false); }, "<3>cannot write\n<4>key refused\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        c.Start();
        testing::internal::CaptureStderr();
        Log::Failure("cannot write");
        Log::Warning("key refused");
        Log::Change("device attached");
        const std::string said = testing::internal::GetCapturedStderr();
        Log::Start("korvelin", false);
        EXPECT_EQ(said, c.Said);
    }
}

}  // namespace
