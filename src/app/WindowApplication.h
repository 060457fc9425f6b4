#pragma once

#include <QApplication>
#include <memory>

// The window's application object. Where Qt finds no desktop to open the window on (none is named,
// or no X server or Wayland compositor answers), Qt ends the process with an abort and its advice to
// reinstall; the program says instead, in one line of its own, what it needs and where to turn,
// and ends with status 1. Qt's lines while it looks for the desktop are shown only once it found one.
std::unique_ptr<QApplication> MakeWindowApplication(int& argc, char** argv);
