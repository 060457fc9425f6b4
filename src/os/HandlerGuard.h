#pragma once

#include <QString>
#include <exception>

// Runs a handler; an exception that escapes it goes to report, and the program goes on. Where it is
// reported is the running program's choice (the window shows an error box).
template <typename Handler, typename Report>
void GuardHandler(Handler&& handler, Report&& report) {
    try {
        handler();
    } catch (const std::exception& error) {
        report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report(QString());
    }
}
