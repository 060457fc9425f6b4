#pragma once

#include <string>

// What korvelind's command line asks for. --simulate SCENARIO, left out of the help, puts the
// demo's simulated thermometers in place of the system's HID devices: the tests run the service
// on it, and a packager can try an installed service on a machine without a sensor.
struct ServiceOptions {
    enum class Action { Run, Help, Version, Wrong } What = Action::Run;
    std::string Scenario;  // empty: the system's HID devices
    std::string Problem;   // for Wrong: what was wrong
};

ServiceOptions ParseServiceOptions(int argc, const char* const* argv);

extern const char* const ServiceUsage;
