#pragma once

#include <string>

// The directory current at start, as the bytes the system gives (no trailing separator except at
// the root), whatever code page its name is in. Empty when it cannot be told (deleted, say).
std::string CurrentDirectory();
