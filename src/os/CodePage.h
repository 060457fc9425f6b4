#pragma once

#include <QString>
#include <string>
#include <string_view>

// Windows-1251, the code page of the settings file and of the reading files. Neither direction can
// fail: the one byte without a character reads as U+FFFD, and characters the code page lacks are
// written as "?", as the Windows conversion does by default.
QString FromWindows1251(std::string_view bytes);
std::string ToWindows1251(const QString& text);
