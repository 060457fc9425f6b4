#pragma once

#include "simulation/SimulatedSensors.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A script of simulated thermometers, one step a line:
//   SECONDS plug ID [vendor="TEXT"] [product="TEXT"] [vid=N] [pid=N] [feature=N]
//   SECONDS report ID HEX-BYTE...
//   SECONDS hang ID SECONDS
//   SECONDS fail ID | SECONDS unplug ID | SECONDS quit
// "#" starts a comment outside quotes; blank lines are ignored. In a quoted text \n is a line feed
// and \\ a backslash. Every number of seconds is at most MaxSeconds, the longest wait the timers hold.
struct ScenarioStep {
    enum class Action { Plug, Report, Fail, Hang, Unplug, Quit };

    static constexpr double MaxSeconds = 2147483.647;  // 2^31 - 1 milliseconds

    double Seconds = 0;
    Action What = Action::Quit;
    std::string Id;
    std::string Vendor, Product;  // UTF-8
    uint16_t VendorId = 0, ProductId = 0;
    uint16_t Feature = 9;
    std::vector<uint8_t> Bytes;
    double HangSeconds = 0;
    int Line = 0;

    SensorIdentity Sensor() const { return {Vendor, Product, VendorId, ProductId, Feature}; }
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Steps in file order; throws ScenarioError naming the line of the first malformed step.
std::vector<ScenarioStep> ParseScenario(std::string_view text);
// Throws ScenarioError also for a file that is not a regular file, cannot be read or is longer
// than MaxScenarioBytes.
std::vector<ScenarioStep> LoadScenario(const std::string& fileName);
constexpr size_t MaxScenarioBytes = 1024 * 1024;
