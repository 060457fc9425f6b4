#pragma once

#include <string>
#include <string_view>

// Lines on stderr, each with the program's name first and made safe for a terminal (VisibleText).
// Failures and warnings are always told. A program without a window also tells every change of its
// state, since its log is all that its user sees of it.
namespace Log {

// By default "korvelin", failures and warnings only. An empty name leaves the name out.
void Start(const char* program, bool changes);
// Lines for systemd's journal, which names the program on each line itself: no name, and each line
// with its priority (<3>, <4>, <6>) first, so that the journal can show the problems alone.
void StartForJournal(bool changes);
// Every line from now on names the sensor after the program's name ("korvelind: fridge: ...", in the
// journal "fridge: ..."), so that the lines of two sensors' services can be told apart; an empty name
// names none. Start and StartForJournal name none.
void Sensor(std::string_view name);
// How lines are told: a module of the program's own holds its own copy of these functions, and is
// given the program's way when it is opened.
struct Style {
    const char* Program;
    bool Changes;
    bool Priorities;
    std::string Sensor;
};
Style CurrentStyle();
void Start(const Style& style);
// True when stderr goes to systemd's journal.
bool ToJournal();

// Something the user asked for is not done: a file not written, nothing served, no start.
void Failure(std::string_view line);
// Something is amiss but the program goes on as asked: a key refused, a device not opened, a retry.
void Warning(std::string_view line);
void Change(std::string_view line);
// A change of state that is a failure (a reading file that starts failing): told where changes are,
// with a failure's priority. The window has always kept it to itself.
void FailingChange(std::string_view line);

}  // namespace Log
