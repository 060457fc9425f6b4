#include "os/Log.h"

#include "os/VisibleText.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

std::atomic<const char*> program{"korvelin"};
std::atomic<bool> changes{false};

// One write a line, so that lines from the MQTT thread and the reading cycle never mix.
void Say(std::string_view line) {
    const std::string whole = std::string(program.load()) + ": " + VisibleText(line) + "\n";
    std::fwrite(whole.data(), 1, whole.size(), stderr);
}

}  // namespace

void Log::Start(const char* name, bool tellChanges) {
    program = name;
    changes = tellChanges;
}

void Log::Problem(std::string_view line) { Say(line); }

void Log::Change(std::string_view line) {
    if (changes)
        Say(line);
}
