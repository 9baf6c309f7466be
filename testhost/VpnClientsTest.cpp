// Real clients on a full kernel (run on the test host, each case in a sandbox machine of its
// own): the application's controller starts the server, and an L2TP/IPSec or a PPTP client in a
// network namespace of its own connects, gets its address and DNS servers, and carries traffic.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/serverlog/qt/ServerLogWindow.h"
#include "machine/vpnd/ListeningPorts.h"
#include "testhost/FullKernelClients.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/AccessibleControl.h"
#include "tests/support/ServedVpn.h"

namespace {

using namespace std::chrono_literals;
using testhost::kFirstL2tpAddress;
using testhost::kFirstPptpAddress;
using testhost::kPassword;
using testhost::kSecret;
using testhost::kServerEnd;
using testhost::kUser;
using testhost::trimmed;
using testing::AllOf;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testsupport::contentsOf;
using testsupport::hexadecimal;
using testsupport::kDaemonLog;

// Whether a line of the daemon's log matches `line` within `patience`.
bool logSoonHolds(const std::regex& line, std::chrono::seconds patience = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!std::regex_search(contentsOf(kDaemonLog), line)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// The rows of the Server Log window's table of the sessions on now, each as its cells' texts.
std::vector<std::string> sessionsOnNow(const serverlog::ServerLogWindow& window) {
    const auto& table = testsupport::accessibleControl<QTableWidget>(window, "Sessions on now");
    std::vector<std::string> rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        std::string cells;
        for (int column = 0; column < table.columnCount(); ++column) {
            if (const auto* item = table.item(row, column))
                cells += item->text().toStdString() + " ";
        }
        rows.push_back(cells);
    }
    return rows;
}

// What the server may change on the machine while it serves, and must give back at its stop.
std::string forwardingAndFilter() {
    return contentsOf("/proc/sys/net/ipv4/ip_forward") +
           contentsOf("/proc/sys/net/ipv4/ip_unprivileged_port_start") +
           machine_test::runShell("nft list ruleset").output;
}

class VpnClientsOnAFullKernel : public testhost::FullKernelClientsTest {
  protected:
    void SetUp() override { serveTheForm("join"); }

    void serveTheForm(const std::string& joinStep) {
        beforeTheStart = forwardingAndFilter();
        FullKernelClientsTest::serveTheForm(joinStep);
    }

    // Whether the client's PPP link with `address` is gone within `patience`.
    static bool clientSoonWithout(const std::string& address, std::chrono::seconds patience = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (client("address").output.find(address + "\n") != std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(200ms);
        }
        return true;
    }

    static long espBytes() { return std::stol(client("esp-bytes").output); }

    // The daemon's line for the client's session (whose client field L2TP's pppd cannot fill).
    static std::regex sessionLine(const std::string& event, const std::string& service,
                                  const std::string& address) {
        return std::regex(
            "\\]: session " + event + ": interface=ppp[0-9]+ service=" + service +
            " client=[^ ]+ address=" + std::regex_replace(address, std::regex("\\."), "\\.") +
            " account=\"" + kUser + "\"\n");
    }

    void connectBothClients() {
        const auto l2tp = connectL2tp();
        ASSERT_EQ(l2tp.status, 0) << l2tp.output << contentsOf(kDaemonLog);
        const auto pptp = connectPptp();
        ASSERT_EQ(pptp.status, 0) << pptp.output << contentsOf(kDaemonLog);
        ASSERT_EQ(client("address").output,
                  std::string(kFirstL2tpAddress) + "\n" + kFirstPptpAddress + "\n");
    }

    void stopFromTheWindow() {
        harness.controller.startupItem(nullptr);
        ASSERT_FALSE(harness.controller.checkVPND()) << contentsOf(kDaemonLog);
    }

    std::string beforeTheStart;
};

class VpnClientBehindANat : public VpnClientsOnAFullKernel {
  protected:
    void SetUp() override { serveTheForm("join-behind-nat"); }
};

TEST_F(VpnClientsOnAFullKernel, L2tpIpsecClientGetsItsAddressAndDnsAndPingsThroughEsp) {
    QMainWindow mainWindow;
    auto* logWindow = new serverlog::ServerLogWindow(mainWindow);
    logWindow->show();
    const auto connected = connectL2tp();
    ASSERT_EQ(connected.status, 0) << connected.output << contentsOf(kDaemonLog);
    EXPECT_THAT(connected.output, AllOf(HasSubstr("IKE_SA server[1] established"),
                                        HasSubstr("CHILD_SA l2tp{1} established")));
    // The kernel holds the transport-mode ESP SAs for udp/1701.
    EXPECT_THAT(client("esp-states").output,
                AllOf(HasSubstr("proto esp"), HasSubstr("mode transport")));
    EXPECT_EQ(clientAddress(), kFirstL2tpAddress);
    EXPECT_EQ(client("dns").output, "nameserver 10.0.8.1\nnameserver 10.0.8.2\n");
    EXPECT_TRUE(logSoonHolds(sessionLine("up", "L2TP", kFirstL2tpAddress)))
        << contentsOf(kDaemonLog);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto rows = sessionsOnNow(*logWindow);
            return rows.size() == 1 &&
                   rows[0].find(std::string(kFirstL2tpAddress) + " ") != std::string::npos;
        },
        30000));

    // Three pings of 84 bytes each way went through ESP, not around it.
    const long before = espBytes();
    const auto ping = client("ping", {kServerEnd});
    EXPECT_EQ(ping.status, 0) << ping.output;
    EXPECT_GE(espBytes() - before, 2 * 3 * 84);

    EXPECT_EQ(client("hangup").status, 0);
    EXPECT_TRUE(logSoonHolds(sessionLine("down", "L2TP", kFirstL2tpAddress)))
        << contentsOf(kDaemonLog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sessionsOnNow(*logWindow).empty(); }, 30000));
}

TEST_F(VpnClientsOnAFullKernel, PptpClientGetsMppe128ItsAddressAndDnsAndPings) {
    const auto connected = connectPptp();
    ASSERT_EQ(connected.status, 0) << connected.output << contentsOf(kDaemonLog);
    EXPECT_THAT(connected.output, HasSubstr("MPPE 128-bit stateless compression enabled"));
    EXPECT_EQ(clientAddress(), kFirstPptpAddress);
    EXPECT_EQ(client("dns").output, "nameserver 10.0.8.1\nnameserver 10.0.8.2\n");
    EXPECT_TRUE(logSoonHolds(sessionLine("up", "PPTP", kFirstPptpAddress)))
        << contentsOf(kDaemonLog);
    const auto ping = client("ping", {kServerEnd});
    EXPECT_EQ(ping.status, 0) << ping.output;
}

// IKEv2 beside L2TP, from the same form, tunnel mode: a client of the shared secret and one of
// the account (EAP-MSCHAPv2, the server's certificate checked against the machine's authority),
// each given an address of IKEv2's block and the DNS servers, pinging the server through ESP, with
// its session lines. The server's replies to a virtual address follow its default route (its
// LAN's gateway on a real network) into the tunnel.
TEST_F(VpnClientsOnAFullKernel, Ikev2ClientsOfTheSecretAndOfTheAccountPingThroughEsp) {
    ASSERT_EQ(machine_test::runShell("ip route add default via 192.0.2.10").status, 0);
    const struct {
        std::vector<std::string> client;
        std::string account;
    } kClients[] = {
        {{"psk", hexadecimal(kSecret)}, "shared secret"},
        {{"eap", kUser, hexadecimal(kPassword), "/var/lib/vpnd/ca.pem"}, kUser},
    };
    for (const auto& ikev2 : kClients) {
        const auto connected = client("ikev2", ikev2.client);
        EXPECT_THAT(connected.output, AllOf(HasSubstr("IKE_SA server[1] established"),
                                            HasSubstr("CHILD_SA net{1} established")))
            << contentsOf(kDaemonLog);
        // IKEv2's block is 10.0.8.18 to 10.0.8.20.
        std::smatch given;
        ASSERT_TRUE(
            std::regex_search(connected.output, given,
                              std::regex("installing new virtual IP (10\\.0\\.8\\.(18|19|20))")))
            << connected.output;
        const std::string address = given[1];
        EXPECT_THAT(client("ikev2-dns").output,
                    AllOf(HasSubstr("nameserver 10.0.8.1"), HasSubstr("nameserver 10.0.8.2")));
        EXPECT_TRUE(
            logSoonHolds(std::regex("\\]: session up: interface=ikev2-[0-9]+ service=IKEv2 "
                                    "client=192\\.0\\.2\\.10 address=" +
                                    std::regex_replace(address, std::regex("\\."), "\\.") +
                                    " account=\"" + ikev2.account + "\"\n")))
            << contentsOf(kDaemonLog);

        const long before = espBytes();
        const auto ping = client("ping", {"192.0.2.1", address});
        EXPECT_EQ(ping.status, 0) << ping.output;
        EXPECT_GE(espBytes() - before, 2 * 3 * 84);
        client("reset");
    }
}

// Each attempt is refused: no link, no address, no session.
TEST_F(VpnClientsOnAFullKernel, PptpWithoutMppeWith40BitMppeOrAWrongPasswordIsRefused) {
    const struct {
        const char* what;
        std::vector<std::string> pppdOptions;
        std::string password;
    } attempts[] = {
        {"no MPPE", {"nomppe"}, kPassword},
        {"40-bit MPPE", {"require-mppe-40", "nomppe-128"}, kPassword},
        {"a wrong password", {}, kPassword + "x"},
    };
    for (const auto& attempt : attempts) {
        const auto connected = connectPptp(attempt.pppdOptions, attempt.password);
        EXPECT_NE(connected.status, 0) << attempt.what << "\n" << connected.output;
        EXPECT_THAT(clientAddress(), IsEmpty()) << attempt.what;
        client("reset");  // a link wrongly up must not stand in the next attempt's way
    }
    EXPECT_THAT(contentsOf(kDaemonLog), Not(HasSubstr("session up")));
}

TEST_F(VpnClientsOnAFullKernel, L2tpIpsecWithAWrongPasswordIsRefusedAfterIpsec) {
    const auto connected = connectL2tp(kPassword + "x");
    EXPECT_NE(connected.status, 0) << connected.output;
    EXPECT_THAT(connected.output, HasSubstr("CHILD_SA l2tp{1} established"));
    EXPECT_THAT(clientAddress(), IsEmpty());
    EXPECT_THAT(contentsOf(kDaemonLog), Not(HasSubstr("session up")));
}

// A home router in front of the client: IKE notices the NAT and ESP goes in UDP on port 4500.
TEST_F(VpnClientBehindANat, L2tpIpsecClientConnectsThroughNatTraversalAndPings) {
    const auto connected = connectL2tp();
    ASSERT_EQ(connected.status, 0) << connected.output << contentsOf(kDaemonLog);
    EXPECT_THAT(connected.output, HasSubstr("local host is behind NAT"));
    EXPECT_THAT(
        client("esp-states").output,
        AllOf(HasSubstr("mode transport"), HasSubstr("encap type espinudp sport 4500 dport 4500")));
    EXPECT_EQ(clientAddress(), kFirstL2tpAddress);
    const long before = espBytes();
    const auto ping = client("ping", {kServerEnd});
    EXPECT_EQ(ping.status, 0) << ping.output;
    EXPECT_GE(espBytes() - before, 2 * 3 * 84);
}

// A household's laptop and phone behind one router. The kernel cannot tell their transport-mode
// SAs apart (both are the router's address, udp/1701: the newer would take the older's traffic),
// so the second is refused with a line that says why, and the first pings on.
TEST_F(VpnClientBehindANat, ASecondL2tpIpsecClientBehindTheSameNatIsRefusedAndTheFirstPingsOn) {
    const std::string phone = network() + "b";
    ASSERT_EQ(connectL2tp().status, 0) << contentsOf(kDaemonLog);
    ASSERT_EQ(clientIn(phone, "join-behind-nat-of", {network()}).status, 0);
    const auto second =
        clientIn(phone, "l2tp-ipsec", {hexadecimal(kSecret), kUser, kPassword}, 150s);
    EXPECT_NE(second.status, 0) << second.output;
    EXPECT_THAT(clientIn(phone, "address").output, IsEmpty());
    EXPECT_TRUE(
        logSoonHolds(std::regex("\\]: refused a second L2TP/IPSec client behind "
                                "192\\.0\\.2\\.10 .*; IKEv2 serves several\n")))
        << contentsOf(kDaemonLog);
    // Its L2TP never reached xl2tpd: a second tunnel to the router's address and port would take
    // the first one's packets.
    const std::string log = contentsOf(kDaemonLog);
    const std::regex tunnel("new tunnel for host 192\\.0\\.2\\.10,");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(log.begin(), log.end(), tunnel), std::sregex_iterator()),
        1)
        << log;
    const auto ping = client("ping", {kServerEnd});
    EXPECT_EQ(ping.status, 0) << ping.output << contentsOf(kDaemonLog);
    clientIn(phone, "leave");
}

// Two homes whose routers hand out the same private address, both online at once: each client
// gets a link of its own and carries traffic through it.
TEST_F(VpnClientBehindANat, L2tpIpsecClientsOfOnePrivateAddressBehindTwoNatsBothPing) {
    const std::string neighbour = network() + "n";
    ASSERT_EQ(connectL2tp().status, 0) << contentsOf(kDaemonLog);
    ASSERT_EQ(clientIn(neighbour, "join-behind-another-nat").status, 0);
    const auto second =
        clientIn(neighbour, "l2tp-ipsec", {hexadecimal(kSecret), kUser, kPassword}, 150s);
    EXPECT_EQ(second.status, 0) << second.output << contentsOf(kDaemonLog);
    const std::string neighbourAddress = trimmed(clientIn(neighbour, "address").output);
    EXPECT_THAT(neighbourAddress, AllOf(Not(IsEmpty()), Not(clientAddress())));
    EXPECT_EQ(clientIn(neighbour, "ping", {kServerEnd}).status, 0) << contentsOf(kDaemonLog);
    EXPECT_EQ(client("ping", {kServerEnd}).status, 0) << contentsOf(kDaemonLog);
    clientIn(neighbour, "leave");
}

// The window's Stop (a kill -9 of the daemon) with an L2TP/IPSec and a PPTP client online: no
// daemon or port of the server is left, and the PPTP client, whose control connection ends with
// the daemons, is dropped.
TEST_F(VpnClientsOnAFullKernel, StopFromTheWindowEndsEveryDaemonFreesEveryPortAndDropsPptp) {
    ASSERT_NO_FATAL_FAILURE(connectBothClients());
    ASSERT_NO_FATAL_FAILURE(stopFromTheWindow());
    EXPECT_TRUE(clientSoonWithout(kFirstPptpAddress)) << client("address").output;
    client("reset");  // the client's own charon and xl2tpd
    for (int round = 0; round < 100 && !testsupport::serverDaemonsLeft().empty(); ++round) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_THAT(testsupport::serverDaemonsLeft(), IsEmpty());
    for (const auto& [transport, port] :
         {std::pair{vpnd::Transport::udp, 500}, std::pair{vpnd::Transport::udp, 4500},
          std::pair{vpnd::Transport::udp, 1701}, std::pair{vpnd::Transport::tcp, 1723}}) {
        EXPECT_FALSE(vpnd::isPortTaken(transport, port)) << port;
    }
}

// The window's Stop is a kill -9, which the daemon's guardian answers: the L2TP client is told,
// no key is left in the kernel, and forwarding, the port setting and the filter are as they were
// before the start.
TEST_F(VpnClientsOnAFullKernel, StopFromTheWindowTellsL2tpClientsAndLeavesNoKeyForwardingOrFilter) {
    ASSERT_NO_FATAL_FAILURE(connectBothClients());
    ASSERT_NO_FATAL_FAILURE(stopFromTheWindow());
    EXPECT_TRUE(clientSoonWithout(kFirstL2tpAddress)) << client("address").output;
    EXPECT_THAT(machine_test::runShell("ip xfrm state; ip xfrm policy").output, IsEmpty());
    EXPECT_EQ(forwardingAndFilter(), beforeTheStart);
}

}  // namespace
