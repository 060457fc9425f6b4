#pragma once

#include "settings/ProfileReader.h"

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

// A command line split into words, never through a shell: blanks (spaces, tabs) separate words, a
// pair of double quotes groups what is between them into one word and is itself left out; nothing
// else is special ($, *, ~ and backslashes are kept as they are). None when a quote is not closed.
std::optional<QStringList> SplitCommandLine(const QString& line);

// [ALARM] Command: its words, the first made the absolute path of the program that is run (a name
// without a slash looked up on PATH, a relative path taken from the work folder), so that what runs
// is settled when the settings are read. Empty: no command; one that cannot run is told in one
// complaint and none is run.
QStringList ReadAlarmCommand(const ProfileReader& ini, const std::string& workDir,
                             std::vector<std::string>& complaints);
