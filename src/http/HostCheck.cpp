/*
 * Decides whether a request's Host header names this server. MachineHosts gathers the accepted
 * names once, in lower case and without a final dot, and HostAnswered brings the header to the
 * same form before comparing. Numeric addresses are compared as bytes, so different spellings of
 * one address match.
 */
#include "http/HostCheck.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstring>

namespace {

using AddressBytes = std::array<unsigned char, 16>;

std::optional<AddressBytes> Numeric(const std::string& text, bool ipv6) {
    AddressBytes bytes{};
    if (inet_pton(ipv6 ? AF_INET6 : AF_INET, text.c_str(), bytes.data()) != 1)
        return std::nullopt;
    return bytes;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower;
}

std::string WithoutFinalDot(std::string name) {
    if (name.ends_with('.'))
        name.pop_back();
    return name;
}

bool PortIs(std::string_view text, uint16_t port) {
    if (text.empty())
        return false;
    // Digits, and any number of them (RFC 3986): leading zeros say the same port.
    text.remove_prefix(std::min(text.find_first_not_of('0'), text.size() - 1));
    // Leading zeros are gone by now, with one digit always left: "0008080" became "8080" and "000"
    // became "0". Five digits at most keep stoi from overflowing.
    if (text.size() > 5 || !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    return std::stoi(std::string(text)) == port;
}

bool Wildcard(const ListenAddress& listen) {
    const auto address = Numeric(listen.Host, listen.Ipv6);
    return address && *address == AddressBytes{};
}

bool AddressAnswered(const std::string& name, bool ipv6, const AnsweredHosts& hosts) {
    const auto address = Numeric(name, ipv6);
    if (!address)
        return false;
    const bool loopback = ipv6 ? *address == Numeric("::1", true) : (*address)[0] == 127;
    if (loopback || (ipv6 == hosts.Listen.Ipv6 && address == Numeric(hosts.Listen.Host, ipv6)))
        return true;
    // Listening on all addresses, the server is reached by whichever the machine has, so the
    // interfaces are asked, and only in this case.
    return Wildcard(hosts.Listen) && hosts.OwnAddress && hosts.OwnAddress(name, ipv6);
}

}  // namespace

bool HostAnswered(std::optional<std::string_view> header, const AnsweredHosts& hosts) {
    if (!header)
        return true;
    const std::string host = Lower(*header);
    std::string name;
    std::string_view rest;
    const bool ipv6 = host.starts_with('[');
    if (ipv6) {
        // "[::1]:8080" gives the name "::1" and the rest ":8080"; the brackets keep the address's
        // own colons apart from the port's.
        const size_t close = host.find(']');
        if (close == std::string::npos)
            return false;
        name = host.substr(1, close - 1);
        rest = std::string_view(host).substr(close + 1);
    } else {
        const size_t colon = host.find(':');
        name = WithoutFinalDot(host.substr(0, colon));
        if (colon != std::string::npos)
            rest = std::string_view(host).substr(colon);
    }
    // A header without a port passes whatever port is listened on; one that is given must match.
    if (!rest.empty() && (!rest.starts_with(':') || !PortIs(rest.substr(1), hosts.Listen.Port)))
        return false;
    if (name.empty())
        return false;
    if (AddressAnswered(name, ipv6, hosts))
        return true;
    if (!ipv6 && (name == "localhost" || name.ends_with(".localhost")))
        return true;
    return std::find(hosts.Names.begin(), hosts.Names.end(), name) != hosts.Names.end();
}

AnsweredHosts MachineHosts(const ListenAddress& listen, const std::vector<std::string>& userNames) {
    AnsweredHosts hosts{listen, {}, {}};
    // The array is zeroed and its last byte kept from gethostname, so even a name cut short ends
    // in a zero.
    char machine[HOST_NAME_MAX + 1] = {};
    if (gethostname(machine, sizeof machine - 1) == 0 && machine[0] != '\0') {
        const std::string name = WithoutFinalDot(Lower(machine));
        hosts.Names.push_back(name);
        // A machine called "box.example.org" is answered as "box" too.
        if (const size_t dot = name.find('.'); dot != std::string::npos)
            hosts.Names.push_back(name.substr(0, dot));
    }
    for (const std::string& name : userNames)
        hosts.Names.push_back(WithoutFinalDot(Lower(name)));
    // The interfaces are listed anew at each call, so an address gained while running is
    // recognized.
    hosts.OwnAddress = [](const std::string& text, bool ipv6) {
        const auto wanted = Numeric(text, ipv6);
        ifaddrs* list = nullptr;
        if (!wanted || getifaddrs(&list) != 0)
            return false;
        bool found = false;
        for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
            // An interface may have no address at all, so the pointer is tested before its family
            // is read.
            if (!entry->ifa_addr || entry->ifa_addr->sa_family != (ipv6 ? AF_INET6 : AF_INET))
                continue;
            AddressBytes bytes{};
            if (ipv6)
                std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr)->sin6_addr, 16);
            else
                std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, 4);
            found = bytes == *wanted;
        }
        freeifaddrs(list);
        return found;
    };
    return hosts;
}
