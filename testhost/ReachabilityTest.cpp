// What clients reach beside the server itself, on a full kernel: a host on the server's LAN,
// which sees each client under its own address (proxy ARP), and a host beyond the server's
// default route, which knows no way back to the clients' range and sees them under the server's
// address.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "testhost/FullKernelClients.h"

namespace {

using testing::HasSubstr;
using testsupport::contentsOf;
using testsupport::kDaemonLog;

enum class Client { l2tpIpsec, pptp, ikev2 };

const char* nameOf(Client kind) {
    switch (kind) {
        case Client::l2tpIpsec:
            return "L2TP/IPSec";
        case Client::pptp:
            return "PPTP";
        case Client::ikev2:
            return "IKEv2";
    }
    return "";
}

constexpr Client kEveryClient[] = {Client::l2tpIpsec, Client::pptp, Client::ikev2};

class ReachabilityTest : public testhost::FullKernelClientsTest {
  protected:
    // Connects a client of `kind` and routes `network` through its link; its address in the
    // range, or "" (a failure added) when it did not connect.
    static std::string connectRouting(Client kind, const std::string& network) {
        machine_test::ShellRun connected;
        switch (kind) {
            case Client::l2tpIpsec:
                connected = connectL2tp();
                break;
            case Client::pptp:
                connected = connectPptp();
                break;
            case Client::ikev2:
                connected = client("ikev2", {"psk", testsupport::hexadecimal(testhost::kSecret)});
                break;
        }
        std::string address;
        std::smatch given;
        if (kind != Client::ikev2) {
            address = clientAddress();
        } else if (std::regex_search(connected.output, given,
                                     std::regex("installing new virtual IP ([0-9.]+)"))) {
            address = given[1];
        }
        if (address.empty()) {
            ADD_FAILURE() << nameOf(kind) << " did not connect\n"
                          << connected.output << contentsOf(kDaemonLog);
            return address;
        }
        EXPECT_EQ(client("route", {network}).status, 0) << nameOf(kind);
        return address;
    }

    // Each kind of client in turn pings `host` from its address in the range; `check` sees the
    // address after the ping.
    template <typename Check>
    static void everyClientPings(const std::string& network, const std::string& host, Check check) {
        for (const Client kind : kEveryClient) {
            const std::string address = connectRouting(kind, network);
            if (!address.empty()) {
                const auto ping = client("ping", {host, address});
                EXPECT_EQ(ping.status, 0) << nameOf(kind) << "\n" << ping.output;
                check(kind, address);
            }
            client("reset");
        }
    }
};

class ReachAHostOnTheServersLan : public ReachabilityTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(client("lan").status, 0);
        serveTheForm("join");
    }
};

class ReachAHostBeyondTheServer : public ReachabilityTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(client("beyond").status, 0);
        serveTheForm("join");
    }
};

// The range lies in the LAN's subnet: the host answers each client at its own address, which
// the server answered for on the LAN (pppd's proxyarp for PPP links, charon's farp for IKEv2).
TEST_F(ReachAHostOnTheServersLan, EveryKindOfClientPingsItUnderItsOwnAddress) {
    std::smatch link;
    const std::string lanLink = machine_test::runShell("ip -o link show l" + network()).output;
    ASSERT_TRUE(std::regex_search(lanLink, link, std::regex("link/ether ([0-9a-f:]+)"))) << lanLink;
    const std::string serverOnTheLan = link[1];
    everyClientPings("10.0.8.0/24", "10.0.8.50", [&](Client kind, const std::string& address) {
        EXPECT_THAT(client("lan-neighbours").output,
                    HasSubstr(address + " dev lan lladdr " + serverOnTheLan + " "))
            << nameOf(kind);
    });
    EXPECT_THAT(contentsOf(kDaemonLog),
                HasSubstr("]: clients appear on the network of l" + network() + " (proxy ARP)\n"));
}

// The range lies in none of the server's subnets, and the host beyond knows no way back to it:
// its answers reach the clients only because the server sent their pings under its own address.
TEST_F(ReachAHostBeyondTheServer, EveryKindOfClientPingsItThroughTheServersDefaultRoute) {
    everyClientPings("203.0.113.0/24", "203.0.113.1", [](Client, const std::string&) {});
    EXPECT_THAT(contentsOf(kDaemonLog),
                HasSubstr("]: the address range lies in none of this machine's subnets: clients "
                          "reach other networks under this machine's address\n"));
}

}  // namespace
