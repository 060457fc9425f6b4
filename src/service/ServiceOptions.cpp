#include "service/ServiceOptions.h"

#include <string_view>

const char* const ServiceUsage =
    "Usage: korvelind [--help] [--version]\n"
    "Reads one USB HID thermometer without a desktop. In the working directory it reads KORVELIN.ini\n"
    "and keeps KORVELIN.dat (the current reading) and KORVELIN.csv (the history) up to date; it tells\n"
    "every change of its state on stderr. SIGTERM, SIGINT or SIGHUP end it.\n";

ServiceOptions ParseServiceOptions(int argc, const char* const* argv) {
    ServiceOptions options;
    for (int k = 1; k < argc; ++k) {
        const std::string_view argument = argv[k];
        if (argument == "--help")
            return {ServiceOptions::Action::Help, {}, {}};
        if (argument == "--version")
            return {ServiceOptions::Action::Version, {}, {}};
        if (argument == "--simulate" && k + 1 < argc && options.Scenario.empty())
            options.Scenario = argv[++k];
        else
            return {ServiceOptions::Action::Wrong, {}, "unknown argument " + std::string(argument)};
    }
    return options;
}
