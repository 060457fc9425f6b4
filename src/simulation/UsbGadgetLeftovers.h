#pragma once

#include <string>
#include <vector>

// Takes back the USB gadgets of virtual sensor tools that were killed before they could do so
// themselves (SIGKILL, a crash): such a gadget stays bound to its dummy_hcd controller, keeps it
// from later sensors and goes on showing the host a thermometer that never answers. A gadget of a
// process that still runs is left alone. Returns the names of the gadgets taken back.
std::vector<std::string> RemoveUsbGadgetLeftovers();
