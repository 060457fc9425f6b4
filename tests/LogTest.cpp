#include "os/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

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

// Two sensors' services in one journal: each line names its sensor, also a line from another thread,
// and a name cannot break a line; a new start names none.
TEST(Log, ANamedSensorsLinesNameIt) {
    const struct {
        const char* Form;
        std::function<void()> Start;
        const char* Said;
        const char* Broken;  // a name with a line feed, then a start again
    } cases[] = {
        {"the journal", [] { Log::StartForJournal(true); }, "<4>fridge: key refused\n<6>fridge: device attached\n",
         "<4>a\\x0ab: x\n<4>y\n"},
        {"by hand", [] { Log::Start("korvelind", true); },
         "korvelind: fridge: key refused\nkorvelind: fridge: device attached\n",
         "korvelind: a\\x0ab: x\nkorvelind: y\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        c.Start();
        Log::Sensor("fridge");
        testing::internal::CaptureStderr();
        std::thread([] { Log::Warning("key refused"); }).join();
        Log::Change("device attached");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Said);
        Log::Sensor("a\nb");
        testing::internal::CaptureStderr();
        Log::Warning("x");
        c.Start();
        Log::Warning("y");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.Broken);
        Log::Start("korvelin", false);
    }
}

}  // namespace
