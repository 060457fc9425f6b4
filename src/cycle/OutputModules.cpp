#include "cycle/OutputModules.h"

#include "os/Log.h"

#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The folder is fixed when the program is built, never taken from the environment or the working
// folder, so nothing outside the program chooses the code it runs. The build tree's folder serves only
// a program that is itself in the build tree, as the kernel says where the running program lies: the
// installed program, wherever the build tree was, opens its installed folder alone.
std::string ModuleFolder() {
    std::error_code failure;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", failure).string();
    const std::string buildTree = KORVELIN_BUILD_TREE "/";
    if (!failure && program.compare(0, buildTree.size(), buildTree) == 0)
        return KORVELIN_BUILD_MODULE_FOLDER;
    return KORVELIN_MODULE_FOLDER;
}

}  // namespace

void* OutputModuleEntry(const char* module, const char* entry, const char* output) {
    const std::string path = ModuleFolder() + "/" + module;
    // Never closed: the output made by it lives until the program ends or the settings change, and a
    // module opened again is the one already open.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* found = handle ? dlsym(handle, entry) : nullptr;
    if (!found) {
        const char* reason = dlerror();
        Log::Failure(std::string(module) + " is not opened, so " + output +
                     " is off: " + (reason ? reason : "no " + std::string(entry)));
    }
    return found;
}
