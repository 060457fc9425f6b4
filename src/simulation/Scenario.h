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
//   SECONDS fail ID | SECONDS unplug ID | SECONDS quit
// "#" starts a comment outside quotes; blank lines are ignored. In a quoted text \n is a line feed
// and \\ a backslash.
struct ScenarioStep {
    enum class Action { Plug, Report, Fail, Unplug, Quit };

    double Seconds = 0;
    Action What = Action::Quit;
    std::string Id;
    std::string Vendor, Product;  // UTF-8
    uint16_t VendorId = 0, ProductId = 0;
    uint16_t Feature = 9;
    std::vector<uint8_t> Bytes;
    int Line = 0;

    SensorIdentity Sensor() const { return {Vendor, Product, VendorId, ProductId, Feature}; }
};

class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Steps in file order; throws ScenarioError naming the line of the first malformed step.
std::vector<ScenarioStep> ParseScenario(std::string_view text);
std::vector<ScenarioStep> LoadScenario(const std::string& fileName);
