#include "os/WorkingDirectory.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>

std::string CurrentDirectory() {
    std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    // Older C libraries return "(unreachable)/..." for a directory outside the process's root.
    if (!path || path.get()[0] != '/')
        return {};
    return path.get();
}
