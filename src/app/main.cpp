#include "app/Startup.h"

int main(int, char** argv) { return RunProgram(argv[0], SystemEnvironment); }
