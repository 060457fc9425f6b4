#pragma once

#include <QString>
#include <string>
#include <string_view>

// Windows-1251, the code page of the settings file and of the reading files.
QString FromWindows1251(std::string_view bytes);
// Characters the code page lacks become "?", as the Windows conversion does by default.
std::string ToWindows1251(const QString& text);
