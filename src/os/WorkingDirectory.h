#pragma once

#include <QString>

// The directory current at start, as the system gives it: no trailing separator except at the root.
QString CurrentDirectory();
