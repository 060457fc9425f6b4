#pragma once

#include <cstdint>
#include <string>

// Where the HTTP server listens: a numeric IPv4 or IPv6 address (no name to look up, so the choice
// is the user's and nothing else's) and a port.
struct ListenAddress {
    std::string Host;  // "127.0.0.1", "::1"
    uint16_t Port = 0;
    bool Ipv6 = false;

    // "127.0.0.1:9101", "[::1]:9101": as the user writes it, for lines on stderr.
    std::string Text() const { return (Ipv6 ? "[" + Host + "]" : Host) + ":" + std::to_string(Port); }
};
