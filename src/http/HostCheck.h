#pragma once

#include "http/HttpSettings.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The places a request may say it was meant for. A page on another site can point its own name at
// this machine (DNS rebinding) and read the answers; its requests then carry that name in Host, so
// only the names and addresses that are ours are answered.
struct AnsweredHosts {
    ListenAddress Listen;
    std::vector<std::string> Names;  // the machine's names and the user's, lower case, without a final dot
    // Whether a numeric address ("192.168.1.5", "fe80::1") is one of the machine's own; asked only
    // when Listen is 0.0.0.0 or ::, where every address of the machine is listened on.
    std::function<bool(const std::string& address, bool ipv6)> OwnAddress;
};

// Whether a request whose Host header is `host` is answered: a loopback name (localhost,
// *.localhost, 127.0.0.0/8, [::1]), the address listened on, one of Names, or, on a wildcard, any
// address of the machine; compared in any case, with a final dot or without, and with no port or
// the port listened on. A request without the header (HTTP/1.0) is answered: the browsers that a
// rebinding page runs in always send it.
bool HostAnswered(std::optional<std::string_view> host, const AnsweredHosts& hosts);

// The hosts of a server listening there: the machine's name (gethostname, and its first label) and
// `userNames`, with the machine's addresses looked up (getifaddrs) at each question.
AnsweredHosts MachineHosts(const ListenAddress& listen, const std::vector<std::string>& userNames);
