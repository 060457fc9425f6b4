#include "settings/MonitoringSettingsReader.h"

#include "os/VisibleText.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>

namespace {

std::string Text(const ProfileReader& ini, const char* section, const char* key) {
    return ini.Text(section, key, "").toStdString();
}

// Decimal digits only, 1 to 65535; 0 for anything else.
uint16_t PortNumber(const std::string& text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return 0;
    const int port = std::stoi(text);
    return port <= 65535 ? static_cast<uint16_t>(port) : 0;
}

bool IsAddress(int family, const std::string& host) {
    unsigned char bytes[16];
    return inet_pton(family, host.c_str(), bytes) == 1;
}

// Why the value cannot be listened on, or empty when it can (address is then filled in).
std::string ListenRefusal(const std::string& value, ListenAddress& address) {
    std::string port = value;
    address.Host = "127.0.0.1";
    if (value.starts_with('[')) {
        const size_t close = value.find("]:");
        if (close == std::string::npos)
            return "has no port after the IPv6 address";
        address.Host = value.substr(1, close - 1);
        address.Ipv6 = true;
        port = value.substr(close + 2);
        if (!IsAddress(AF_INET6, address.Host))
            return "does not hold a numeric IPv6 address in its brackets";
    } else if (const size_t colon = value.find(':'); colon != std::string::npos) {
        if (value.find(':', colon + 1) != std::string::npos)
            return "holds an IPv6 address without brackets; write [ADDRESS]:PORT";
        address.Host = value.substr(0, colon);
        port = value.substr(colon + 1);
        if (!IsAddress(AF_INET, address.Host))
            return "does not begin with a numeric IPv4 address";
    }
    address.Port = PortNumber(port);
    if (address.Port == 0)
        return "has no port from 1 to 65535";
    return {};
}

}  // namespace

std::optional<ListenAddress> ReadHttpListen(const ProfileReader& ini, std::vector<std::string>& complaints) {
    const std::string value = Text(ini, "HTTP", "Listen");
    if (value.empty())
        return std::nullopt;
    ListenAddress address;
    if (const std::string why = ListenRefusal(value, address); !why.empty()) {
        complaints.push_back("[HTTP] Listen " + QuotedText(value) + " " + why + "; nothing is served");
        return std::nullopt;
    }
    return address;
}

std::vector<std::string> ReadHttpHosts(const ProfileReader& ini, std::vector<std::string>& complaints) {
    std::vector<std::string> hosts;
    const std::string value = Text(ini, "HTTP", "Hosts");
    size_t begin = 0;
    while (begin <= value.size()) {
        const size_t end = std::min(value.find(',', begin), value.size());
        std::string name = value.substr(begin, end - begin);
        begin = end + 1;
        name.erase(0, name.find_first_not_of(" \t"));
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name.empty())
            continue;
        const bool bracketed = name.size() > 2 && name.starts_with('[') && name.ends_with(']');
        if (bracketed && IsAddress(AF_INET6, name.substr(1, name.size() - 2))) {
            hosts.push_back(name.substr(1, name.size() - 2));
            continue;
        }
        const bool hostName = std::all_of(name.begin(), name.end(), [](unsigned char c) {
            return std::isalnum(c) != 0 || c == '.' || c == '-' || c == '_';
        });
        if (hostName)
            hosts.push_back(name);
        else
            complaints.push_back("[HTTP] Hosts " + QuotedText(name) +
                                 " is not a host name or an [IPV6] address; it is left out");
    }
    return hosts;
}

std::string ReadMetricsTextFile(const ProfileReader& ini, const std::string& workDir,
                                std::vector<std::string>& complaints) {
    const std::string value = Text(ini, "METRICS", "TextFile");
    if (value.empty())
        return {};
    if (value.ends_with('/')) {
        complaints.push_back("[METRICS] TextFile " + QuotedText(value) +
                             " names a folder, not a file; no metrics are written");
        return {};
    }
    if (value.starts_with('/'))
        return value;
    return workDir.empty() ? std::string() : workDir + '/' + value;
}
