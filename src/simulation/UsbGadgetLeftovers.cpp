#include "simulation/UsbGadgetLeftovers.h"

#include "simulation/UsbGadgetSensor.h"

#include <dirent.h>
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <sstream>

namespace {

// The process that made a gadget, from its name ("korvelin-<pid>-<n>"); 0 for a name not of ours.
pid_t MakerOf(const std::string& name) {
    const std::string prefix = UsbGadgetSensor::NamePrefix;
    if (name.rfind(prefix, 0) != 0)
        return 0;
    const size_t end = name.find('-', prefix.size());
    const std::string digits = name.substr(prefix.size(), end == std::string::npos ? end : end - prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return static_cast<pid_t>(std::stol(digits));
}

bool Running(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// Where FunctionFS instances of that name are mounted; the mount's source is the instance's name.
std::vector<std::string> MountsOf(const std::string& name) {
    std::vector<std::string> targets;
    std::ifstream mounts("/proc/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string source, target, type;
        if (fields >> source >> target >> type && type == "functionfs" && source == name)
            targets.push_back(target);
    }
    return targets;
}

// In the order the tool itself takes a gadget back: off the bus, FunctionFS away, then configfs.
void Remove(const std::string& name) {
    const std::string gadget = std::string(UsbGadgetSensor::GadgetRoot) + "/" + name;
    std::ofstream(gadget + "/UDC") << "\n";
    for (const std::string& target : MountsOf(name)) {
        umount2(target.c_str(), MNT_DETACH);
        rmdir(target.c_str());
    }
    unlink((gadget + "/configs/c.1/ffs." + name).c_str());
    rmdir((gadget + "/configs/c.1").c_str());
    rmdir((gadget + "/functions/ffs." + name).c_str());
    rmdir((gadget + "/strings/0x409").c_str());
    rmdir(gadget.c_str());
}

}  // namespace

std::vector<std::string> RemoveUsbGadgetLeftovers() {
    std::vector<std::string> names;
    DIR* folder = opendir(UsbGadgetSensor::GadgetRoot);
    if (folder == nullptr)
        return names;
    while (const dirent* entry = readdir(folder)) {
        const pid_t maker = MakerOf(entry->d_name);
        if (maker > 0 && !Running(maker))
            names.emplace_back(entry->d_name);
    }
    closedir(folder);
    for (const std::string& name : names)
        Remove(name);
    return names;
}
