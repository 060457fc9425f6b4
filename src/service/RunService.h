#pragma once

// korvelind's whole life: the options, the instance lock, the reading cycle until SIGTERM, SIGINT or SIGHUP.
// Returns the process's exit status.
int RunService(int argc, char** argv);
