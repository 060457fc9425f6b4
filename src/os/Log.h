#pragma once

#include <string_view>

// Lines on stderr, each with the program's name first and made safe for a terminal (VisibleText).
// Problems are always told. A program without a window also tells every change of its state, since
// its log is all that its user sees of it.
namespace Log {

// By default "korvelin", problems only. An empty name leaves the name out.
void Start(const char* program, bool changes);
// True when stderr goes to systemd's journal, which names the program on each line itself.
bool ToJournal();

void Problem(std::string_view line);
void Change(std::string_view line);

}  // namespace Log
