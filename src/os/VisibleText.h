#pragma once

#include <string>
#include <string_view>

// The UTF-8 text as it may go to a terminal: control characters, DEL and bytes that are not UTF-8 as
// \xNN, C1 controls as \uNNNN, so a name read from a file can neither move the cursor nor start an
// escape sequence, and what it held can still be told.
std::string VisibleText(std::string_view text);
