#pragma once

#include "http/HttpSettings.h"
#include "settings/ProfileReader.h"

#include <optional>
#include <string>
#include <vector>

// [HTTP] Listen: absent or empty, nothing is served; "PORT" listens on 127.0.0.1 only, so nothing is
// open to the network unless an address is named; "ADDRESS:PORT" and "[IPV6]:PORT" listen there. A
// value that is none of these is told in one complaint (a UTF-8 line for stderr) and nothing is
// served.
std::optional<ListenAddress> ReadHttpListen(const ProfileReader& ini, std::vector<std::string>& complaints);

// [HTTP] Hosts: names besides the machine's own that requests may be meant for ("korvelin.example"
// behind a proxy, say), separated by commas; blanks around a name are left out, and an IPv6 address
// is written in brackets. An entry that is none of these (with a port, say) is told in one complaint
// and left out.
std::vector<std::string> ReadHttpHosts(const ProfileReader& ini, std::vector<std::string>& complaints);

// [METRICS] TextFile: absent or empty, no file; otherwise the file's absolute path, a relative one
// taken from the working directory. A name of a folder (ending in "/") is told in one complaint and
// no file is written.
std::string ReadMetricsTextFile(const ProfileReader& ini, const std::string& workDir,
                                std::vector<std::string>& complaints);
