// libFuzzer target: arbitrary bytes as a scenario, parsed as korvelin-virtual-sensor parses the file it
// is given (as root, with --usb). Malformed text may only be refused with a ScenarioError; what is
// taken is within the limits the players rely on, and written back as a scenario it reads the same.
#include "simulation/Scenario.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using Action = ScenarioStep::Action;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::string Number(double value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// A text as a scenario quotes it: \n for a line feed, \\ for a backslash.
std::string Quote(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '\n' ? "\\n" : c == '\\' ? "\\\\" : std::string(1, c);
    return quoted + "\"";
}

std::string Line(const ScenarioStep& step) {
    static const char* const names[] = {"plug", "report", "fail", "hang", "unplug", "quit"};
    std::string line = Number(step.Seconds) + " " + names[static_cast<int>(step.What)];
    if (step.What != Action::Quit)
        line += " " + step.Id;
    if (step.What == Action::Plug)
        line += " vendor=" + Quote(step.Vendor) + " product=" + Quote(step.Product) +
                " vid=" + std::to_string(step.VendorId) + " pid=" + std::to_string(step.ProductId) +
                " feature=" + std::to_string(step.Feature);
    for (const uint8_t byte : step.Bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", byte);
        line += hex;
    }
    if (step.What == Action::Hang)
        line += " " + Number(step.HangSeconds);
    return line + "\n";
}

bool Same(const ScenarioStep& a, const ScenarioStep& b) {
    return a.Seconds == b.Seconds && a.What == b.What && a.Id == b.Id && a.Vendor == b.Vendor &&
           a.Product == b.Product && a.VendorId == b.VendorId && a.ProductId == b.ProductId && a.Feature == b.Feature &&
           a.Bytes == b.Bytes && a.HangSeconds == b.HangSeconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<ScenarioStep> steps;
    try {
        steps = ParseScenario(text);
    } catch (const ScenarioError&) {
        return 0;
    }
    std::string written;
    int line = 0;
    for (const ScenarioStep& step : steps) {
        Require(step.Line > line);
        line = step.Line;
        Require(step.Seconds >= 0 && step.Seconds <= ScenarioStep::MaxSeconds);
        Require(step.HangSeconds >= 0 && step.HangSeconds <= ScenarioStep::MaxSeconds);
        Require((step.What == Action::Quit) == step.Id.empty());
        Require(step.What == Action::Report || step.Bytes.empty());
        written += Line(step);
    }
    const std::vector<ScenarioStep> again = ParseScenario(written);
    Require(again.size() == steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        Require(Same(steps[i], again[i]));
    return 0;
}
