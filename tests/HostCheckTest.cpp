#include "http/HostCheck.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

namespace {

// A machine named "thermo.lan" whose only addresses besides loopback are 192.168.1.5 and fe80::5.
AnsweredHosts Hosts(const char* listenHost, bool ipv6) {
    return {{listenHost, 23500, ipv6},
            {"thermo.lan", "thermo", "korvelin.example"},
            [](const std::string& address, bool v6) { return address == (v6 ? "fe80::5" : "192.168.1.5"); }};
}

TEST(HostCheck, AnswersOnlyItsOwnNamesAndAddresses) {
    const struct {
        const char* Listen;
        bool Ipv6;
        const char* Host;
        bool Answered;
    } cases[] = {
        {"127.0.0.1", false, "127.0.0.1:23500", true},
        {"127.0.0.1", false, "127.0.0.1", true},
        {"127.0.0.1", false, "127.1.2.3:23500", true},
        {"127.0.0.1", false, "localhost:23500", true},
        {"127.0.0.1", false, "LocalHost.", true},
        {"127.0.0.1", false, "page.localhost:23500", true},
        {"127.0.0.1", false, "[::1]:23500", true},
        {"127.0.0.1", false, "THERMO.lan:23500", true},
        {"127.0.0.1", false, "thermo", true},
        {"127.0.0.1", false, "korvelin.example", true},
        // A page elsewhere whose name was pointed at this machine.
        {"127.0.0.1", false, "evil.example", false},
        {"127.0.0.1", false, "evil.example:23500", false},
        {"127.0.0.1", false, "localhost.evil.example", false},
        {"127.0.0.1", false, "evillocalhost", false},
        {"127.0.0.1", false, "thermo.lan.evil.example", false},
        // The right name on another port is another server.
        {"127.0.0.1", false, "localhost:80", false},
        {"127.0.0.1", false, "127.0.0.1:023500", true},
        {"127.0.0.1", false, "127.0.0.1:123500", false},
        {"127.0.0.1", false, "127.0.0.1:", false},
        {"127.0.0.1", false, "127.0.0.1:http", false},
        {"127.0.0.1", false, "", false},
        {"127.0.0.1", false, ":23500", false},
        {"127.0.0.1", false, "[::1", false},
        {"127.0.0.1", false, "[::1]x", false},
        {"127.0.0.1", false, "::1", false},
        // The address listened on, and only there.
        {"192.168.1.5", false, "192.168.1.5:23500", true},
        {"192.168.1.5", false, "192.168.1.6:23500", false},
        {"127.0.0.1", false, "192.168.1.5:23500", false},
        {"2001:db8::5", true, "[2001:DB8:0::5]:23500", true},
        {"2001:db8::5", true, "[2001:db8::6]:23500", false},
        // A wildcard listens on every address of the machine, and on none of another's.
        {"0.0.0.0", false, "192.168.1.5:23500", true},
        {"0.0.0.0", false, "10.9.9.9:23500", false},
        {"::", true, "[fe80::5]:23500", true},
        {"::", true, "[fe80::6]:23500", false},
        {"::", true, "[::1]", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Listen) + " asked for " + c.Host);
        EXPECT_EQ(HostAnswered(c.Host, Hosts(c.Listen, c.Ipv6)), c.Answered);
    }
}

// HTTP/1.0 clients may leave Host out; no browser does.
TEST(HostCheck, AnswersARequestWithoutHost) { EXPECT_TRUE(HostAnswered(std::nullopt, Hosts("127.0.0.1", false))); }

TEST(HostCheck, TheMachineItselfIsKnownByItsNameAndAddresses) {
    char name[HOST_NAME_MAX + 1] = {};
    ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
    const AnsweredHosts hosts = MachineHosts({"0.0.0.0", 23500, false}, {"Korvelin.Example."});
    EXPECT_TRUE(HostAnswered(std::string(name) + ":23500", hosts));
    EXPECT_TRUE(HostAnswered("korvelin.example", hosts));
    EXPECT_FALSE(HostAnswered("evil.example", hosts));
    // 127.0.0.1 is on lo wherever the tests run; 192.0.2.1 is kept for documentation, on no machine.
    ASSERT_TRUE(hosts.OwnAddress);
    EXPECT_TRUE(hosts.OwnAddress("127.0.0.1", false));
    EXPECT_FALSE(hosts.OwnAddress("192.0.2.1", false));
}

}  // namespace
