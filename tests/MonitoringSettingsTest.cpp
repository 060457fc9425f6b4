#include "settings/MonitoringSettingsReader.h"
#include "util/ExpectComplaint.h"

#include <gtest/gtest.h>

namespace {

TEST(MonitoringSettings, ListenAddresses) {
    const struct {
        const char* Value;
        const char* Host;
        uint16_t Port;
        bool Ipv6;
    } cases[] = {
        {"9101", "127.0.0.1", 9101, false},
        {" 9101 ", "127.0.0.1", 9101, false},
        {"0.0.0.0:9101", "0.0.0.0", 9101, false},
        {"192.168.1.5:1", "192.168.1.5", 1, false},
        {"[::1]:65535", "::1", 65535, true},
        {"[::]:9101", "::", 9101, true},
        {"[2001:db8::5]:9101", "2001:db8::5", 9101, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        std::vector<std::string> complaints;
        const auto listen =
            ReadHttpListen(ProfileReader::FromBytes(std::string("[http]\nlisten=") + c.Value + "\n"), complaints);
        ASSERT_TRUE(listen);
        EXPECT_TRUE(complaints.empty());
        EXPECT_EQ(listen->Host, c.Host);
        EXPECT_EQ(listen->Port, c.Port);
        EXPECT_EQ(listen->Ipv6, c.Ipv6);
    }
}

// Nothing is served without the key; a value that names no address and port is one complaint, and
// nothing is served rather than something the user did not ask for.
TEST(MonitoringSettings, UnusableListenIsToldOnceAndServesNothing) {
    const struct {
        const char* Ini;
        const char* Complaint;  // nullptr: none
    } cases[] = {
        {"", nullptr},
        {"[HTTP]\nListen=\n", nullptr},
        {"[HTTP]\nListen=0\n", "[HTTP] Listen \"0\" has no port from 1 to 65535; nothing is served"},
        {"[HTTP]\nListen=65536\n", "has no port from 1 to 65535"},
        {"[HTTP]\nListen=0x238D\n", "has no port from 1 to 65535"},
        {"[HTTP]\nListen=-9101\n", "has no port from 1 to 65535"},
        {"[HTTP]\nListen=localhost:9101\n", "does not begin with a numeric IPv4 address"},
        {"[HTTP]\nListen=1.2.3:9101\n", "does not begin with a numeric IPv4 address"},
        {"[HTTP]\nListen=127.0.0.1:\n", "has no port from 1 to 65535"},
        {"[HTTP]\nListen=::1:9101\n", "holds an IPv6 address without brackets"},
        {"[HTTP]\nListen=[::1]\n", "has no port after the IPv6 address"},
        {"[HTTP]\nListen=[127.0.0.1]:9101\n", "does not hold a numeric IPv6 address"},
        {"[HTTP]\nListen=[::1]:http\n", "has no port from 1 to 65535"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        std::vector<std::string> complaints;
        EXPECT_FALSE(ReadHttpListen(ProfileReader::FromBytes(c.Ini), complaints));
        ExpectComplaint(complaints, c.Complaint);
    }
}

TEST(MonitoringSettings, HostsAreAListOfNamesSeparatedByCommas) {
    using Names = std::vector<std::string>;
    const struct {
        const char* Ini;
        Names Hosts;
        const char* Complaint;  // nullptr: none
    } cases[] = {
        {"", {}, nullptr},
        {"[HTTP]\nHosts=\n", {}, nullptr},
        {"[HTTP]\nHosts=korvelin.example\n", {"korvelin.example"}, nullptr},
        {"[http]\nhosts= thermo.lan ,Korvelin.Example.,, my_box \n",
         {"thermo.lan", "Korvelin.Example.", "my_box"},
         nullptr},
        {"[HTTP]\nHosts=[2001:db8::5], 192.168.1.5\n", {"2001:db8::5", "192.168.1.5"}, nullptr},
        {"[HTTP]\nHosts=thermo.lan:23500, a.example\n",
         {"a.example"},
         "[HTTP] Hosts \"thermo.lan:23500\" is not a host name or an [IPV6] address; it is left out"},
        {"[HTTP]\nHosts=two words\n", {}, "\"two words\" is not a host name"},
        {"[HTTP]\nHosts=2001:db8::5\n", {}, "is not a host name or an [IPV6] address"},
        {"[HTTP]\nHosts=[thermo.lan]\n", {}, "is not a host name or an [IPV6] address"},
        {"[HTTP]\nHosts=*.example\n", {}, "is not a host name or an [IPV6] address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        std::vector<std::string> complaints;
        EXPECT_EQ(ReadHttpHosts(ProfileReader::FromBytes(c.Ini), complaints), c.Hosts);
        ExpectComplaint(complaints, c.Complaint);
    }
}

TEST(MonitoringSettings, TextFilePaths) {
    const struct {
        const char* Ini;
        const char* WorkDir;
        const char* Path;
        size_t Complaints;
    } cases[] = {
        {"", "/home/u", "", 0},
        {"[METRICS]\nTextFile=\n", "/home/u", "", 0},
        {"[METRICS]\nTextFile=/var/lib/prometheus/node-exporter/korvelin.prom\n", "/home/u",
         "/var/lib/prometheus/node-exporter/korvelin.prom", 0},
        {"[metrics]\ntextfile=\"korvelin.prom\"\n", "/home/u", "/home/u/korvelin.prom", 0},
        {"[METRICS]\nTextFile=/var/lib/prometheus/\n", "/home/u", "", 1},
        // Windows-1251, as a Windows editor saves the file.
        {"[METRICS]\nTextFile=/tmp/\xc4\xe0\xf7\xe0.prom\n", "/home/u", "/tmp/Дача.prom", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Ini);
        std::vector<std::string> complaints;
        EXPECT_EQ(ReadMetricsTextFile(ProfileReader::FromBytes(c.Ini), c.WorkDir, complaints), c.Path);
        EXPECT_EQ(complaints.size(), c.Complaints);
    }
}

}  // namespace
