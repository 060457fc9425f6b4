#pragma once

#include <string>
#include <string_view>

// The UTF-8 text as it may go to a terminal: control characters, DEL and bytes that are not UTF-8 as
// \xNN, C1 controls, the line and paragraph separators and the bidirectional controls as \uNNNN, so
// a name read from a file can neither move the cursor, start an escape sequence nor reorder or
// break its line, and what it held can still be told.
std::string VisibleText(std::string_view text);

// Text from outside the program as a value in a line, in double quotes: visible as above, with " and
// \ as \" and \\, so that the value cannot end its quotes early and fake the fields after it, and a
// typed "\x1b" is told from an escape character.
std::string QuotedText(std::string_view text);
