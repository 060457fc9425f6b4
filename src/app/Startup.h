#pragma once

#include "app/Unit.h"

#include <functional>

// The program's whole life: the application object, the main window on the environment made once
// the application exists, the event loop until the window closes. beforeShow runs on the window
// once it is made, unless the start was refused. Returns the process's exit status.
int RunProgram(char* programName, const std::function<Environment()>& environment,
               const std::function<void(TFormMain&)>& beforeShow = {});
