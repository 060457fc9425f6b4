#include "os/WorkingDirectory.h"

#include <unistd.h>

#include <memory>

QString CurrentDirectory() {
    std::unique_ptr<char, void (*)(void*)> path(getcwd(nullptr, 0), std::free);
    return path ? QString::fromLocal8Bit(path.get()) : QString();
}
