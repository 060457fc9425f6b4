#pragma once

#include <QPalette>

// The window's colours under the desktop's theme. The program's blue box texts and teal captions
// were chosen for light boxes on a light window: under a dark theme they would be unreadable
// there, so the window keeps the style's own light palette; under a light theme it is the theme's.
QPalette ReadablePalette(const QPalette& theme);
