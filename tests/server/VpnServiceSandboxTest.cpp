// The VPN service for real, end to end: the application's controller starts the server in a fresh
// sandbox machine with a network namespace of its own, and clients in a second namespace, joined
// by a veth pair, connect. This kernel has neither ESP nor PPP: IKE completes, the transport-mode
// SA cannot be installed (the test expects that), and L2TP and PPTP come up as far as starting
// pppd, which a recorder stands in for.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "machine/vpnd/ListeningPorts.h"
#include "tests/machine/ShellRun.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/ServedVpn.h"

namespace {

using machine_test::runShell;
using testing::AllOf;
using testing::HasSubstr;
using testing::Not;
using testsupport::hexadecimal;
using testsupport::kDaemonLog;

constexpr const char* kRecords = "/tmp/pppd-records";
// Quotes, blanks, a hash, a backslash and non-ASCII: it must reach charon as typed.
const std::string kSecret = "sh4red \"se#cret\" \\ \xc3\xbc";

std::string contents(const std::string& path) { return testsupport::contentsOf(path); }

// When this test case's process began (each case runs in a machine and a process of its own).
const std::filesystem::file_time_type kCaseStart = std::filesystem::file_time_type::clock::now();

// Every file below `folder` (not following links), written since the case began, whose contents
// hold `text`. Older files are none of the server's: the machine's /tmp shows the host's, where
// a checkout's build tree, this test's binary among it, may lie. So do the folders of the test
// runs' machines, this one's among them, whose disks hold the configuration with the secret.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (error) break;
        if (entry->path().filename().string().starts_with("quillon-machines.")) {
            entry.disable_recursion_pending();
            continue;
        }
        if (entry->is_regular_file(error) && entry->last_write_time(error) >= kCaseStart &&
            contents(entry->path()).find(text) != std::string::npos) {
            found.push_back(entry->path());
        }
    }
    return found;
}

class VpnServiceInSandbox : public testsupport::ServedVpnTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        installPppdRecorder();
        auto form = testsupport::validSettingsForm();
        form.sharedSecret = kSecret;
        form.secondaryDNS = "10.0.8.2";
        serve(form);
    }

    // pppd stands replaced in this machine (its files are the machine's own) by a recorder of
    // its arguments and of the options file it is given; the real pppd's check of those files is
    // GeneratedConfigurationTest's.
    static void installPppdRecorder() {
        std::ofstream("/usr/sbin/pppd")
            << "#!/bin/sh\n"
               // The call may be closed at once (the client's pppd is this recorder too): the
               // record is written all the same.
               "trap '' TERM HUP INT\n"
               "record=$(mktemp "
            << kRecords
            << ".XXXXXX)\n"
               "printf '%s\\n' \"$@\" >\"$record\"\n"
               "while [ $# -gt 0 ]; do\n"
               "    [ \"$1\" = file ] && { echo '--- options'; cat \"$2\"; } >>\"$record\"\n"
               "    shift\n"
               "done\n";
        ::chmod("/usr/sbin/pppd", 0755);
    }

    // The records of the server's pppd: those given one of its options files.
    // The recorder writes them beside each other in /tmp, which the machine shares with this
    // host's busy /tmp: only that folder's own entries are looked at.
    static std::vector<std::string> serverPppdRecords(const std::string& service) {
        std::vector<std::string> records;
        const std::string options = "/var/run/vpnd/options." + service;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
            const std::string file = entry.path();
            if (!file.starts_with(std::string(kRecords) + ".")) continue;
            const std::string record = contents(file);
            if (record.find(options) != std::string::npos) records.push_back(record);
        }
        return records;
    }

    // Those records once there is one, which a loaded machine may take a moment to write after
    // the client has seen its call; ten seconds at the most.
    static std::vector<std::string> awaitedServerPppdRecords(const std::string& service) {
        auto records = serverPppdRecords(service);
        for (int round = 0; round < 200 && records.empty(); ++round) {
            ::usleep(50000);
            records = serverPppdRecords(service);
        }
        return records;
    }
};

TEST_F(VpnServiceInSandbox, IkeWithTheFormsSecretCompletesMainAndQuickModeForL2tpInTransportMode) {
    const std::string log = client("ike", {hexadecimal(kSecret)}).output;
    EXPECT_THAT(log, HasSubstr("IKE_SA server[1] established between 192.0.2.10"));
    // Quick Mode: the server chose an ESP proposal for the client's transport-mode request
    // between udp/1701 on both sides.
    EXPECT_THAT(log, HasSubstr("selected proposal: ESP:AES_CBC_256/HMAC_SHA1_96"));
    EXPECT_THAT(log, HasSubstr("192.0.2.1/32[udp/l2f]"));
    // Not provable here: the kernel refuses the SA ("Protocol not supported").
    EXPECT_THAT(log, HasSubstr("unable to install inbound and outbound IPsec SA (SAD) in kernel"));
    EXPECT_THAT(contents(kDaemonLog),
                AllOf(HasSubstr("]: charon: "), HasSubstr("IKE_SA l2tp-ipsec[1] established")));
}

// Anyone can send IKE packets, and charon has lines for each: a flood leaves a trace in the log
// that does not grow with it.
TEST_F(VpnServiceInSandbox, AFloodOfUnauthenticatedIkePacketsLeavesABoundedTraceInTheLog) {
    constexpr long kPackets = 3000;
    const std::size_t start = contents(kDaemonLog).size();
    ASSERT_EQ(client("flood", {std::to_string(kPackets)}).status, 0);
    // charon reads them at its pace; once lines pass again, the count of those left out is
    // written: one packet more a round, ten seconds at the most.
    constexpr const char* kSummary = " lines of charon's about peers that have not authenticated";
    std::string flood;
    for (int round = 0; round < 20 && flood.find(kSummary) == std::string::npos; ++round) {
        ::usleep(500000);
        client("flood", {"1"});
        flood = contents(kDaemonLog).substr(start);
    }
    EXPECT_NE(flood.find(kSummary), std::string::npos) << "no count of the lines left out";
    long charonLines = 0;
    for (auto at = flood.find("]: charon: "); at != std::string::npos;
         at = flood.find("]: charon: ", at + 1)) {
        ++charonLines;
    }
    EXPECT_LT(charonLines, kPackets / 6);
}

// What each common client offers for L2TP over IPSec (Main Mode, then Quick Mode), in its own
// order, and what the server must choose: the strongest set both sides have.
struct ClientOffer {
    const char* client;
    const char* ike;
    const char* esp;
    const char* chosenIke;
    const char* chosenEsp;
};

const ClientOffer kClientOffers[] = {
    {"macOS and iOS",
     "aes256-sha256-modp2048,aes256-sha1-modp2048,aes128-sha256-modp2048,aes128-sha1-modp2048,"
     "aes256-sha256-modp1024,aes256-sha1-modp1024,aes128-sha1-modp1024,3des-sha1-modp1024",
     "aes256-sha1,aes128-sha1,3des-sha1",
     "AES_CBC_256/HMAC_SHA2_256_128/PRF_HMAC_SHA2_256/MODP_2048", "AES_CBC_256/HMAC_SHA1_96"},
    {"older OS X", "3des-sha1-modp1024", "3des-sha1",
     "3DES_CBC/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024", "3DES_CBC/HMAC_SHA1_96"},
    {"Windows 10 and 11",
     "aes256-sha1-ecp384,aes128-sha1-ecp256,aes256-sha1-modp2048,aes128-sha1-modp2048,"
     "3des-sha1-modp2048,3des-sha1-modp1024",
     "aes256-sha1,aes128-sha1,3des-sha1", "AES_CBC_256/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_2048",
     "AES_CBC_256/HMAC_SHA1_96"},
    {"Windows 7", "aes256-sha1-modp1024", "aes256-sha1",
     "AES_CBC_256/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024", "AES_CBC_256/HMAC_SHA1_96"},
    {"Android", "aes256-sha1-modp1024,aes128-sha1-modp1024,3des-sha1-modp1024",
     "aes256-sha1,aes128-sha1,3des-sha1", "AES_CBC_256/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_1024",
     "AES_CBC_256/HMAC_SHA1_96"},
    {"AES-128, SHA-1 and MODP-2048 alone", "aes128-sha1-modp2048", "aes128-sha1",
     "AES_CBC_128/HMAC_SHA1_96/PRF_HMAC_SHA1/MODP_2048", "AES_CBC_128/HMAC_SHA1_96"},
    {"SHA-256 in Quick Mode", "aes256-sha256-modp2048", "aes256-sha256,aes256-sha1",
     "AES_CBC_256/HMAC_SHA2_256_128/PRF_HMAC_SHA2_256/MODP_2048", "AES_CBC_256/HMAC_SHA2_256_128"},
};

TEST_F(VpnServiceInSandbox, EachCommonClientsOfferIsAcceptedWithTheStrongestSetBothHave) {
    for (const ClientOffer& offer : kClientOffers) {
        client("reset");
        const testsupport::ScopedEnvironmentVariable ike("IKE_PROPOSALS", offer.ike);
        const testsupport::ScopedEnvironmentVariable esp("ESP_PROPOSALS", offer.esp);
        const std::string log = client("ike", {hexadecimal(kSecret)}).output;
        EXPECT_THAT(log, HasSubstr("IKE_SA server[1] established")) << offer.client;
        EXPECT_THAT(log, HasSubstr(std::string("selected proposal: IKE:") + offer.chosenIke))
            << offer.client;
        EXPECT_THAT(log, HasSubstr(std::string("selected proposal: ESP:") + offer.chosenEsp + "/"))
            << offer.client;
    }
}

TEST_F(VpnServiceInSandbox, IkeWithAWrongSecretIsRefused) {
    const std::string log = client("ike", {hexadecimal(kSecret + "x")}).output;
    EXPECT_THAT(log, HasSubstr("initiating Main Mode IKE_SA server[1] to 192.0.2.1"));
    EXPECT_THAT(log, Not(HasSubstr("established")));
    EXPECT_THAT(contents(kDaemonLog), Not(HasSubstr("IKE_SA l2tp-ipsec[1] established")));
}

// L2TP that did not come through IPSec never reaches xl2tpd; lifting the filter (for this test
// alone, as the kernel cannot carry the IPSec transport here) shows that the same client then
// gets its tunnel and call, up to pppd.
TEST_F(VpnServiceInSandbox, UnprotectedL2tpGetsNoAnswerAndGetsItsCallOnceTheFilterIsLifted) {
    EXPECT_THAT(client("l2tp").output, Not(HasSubstr("Connection established")));
    EXPECT_THAT(contents(kDaemonLog), Not(HasSubstr("Call established with 192.0.2.10")));
    EXPECT_TRUE(serverPppdRecords("l2tp").empty());

    ASSERT_EQ(runShell("nft delete table inet vpnd").status, 0);
    client("l2tp");
    const auto records = awaitedServerPppdRecords("l2tp");
    EXPECT_THAT(contents(kDaemonLog),
                HasSubstr("xl2tpd: xl2tpd[1]: Call established with 192.0.2.10"));
    ASSERT_EQ(records.size(), 1u) << contents(kDaemonLog);
    // The address pair (server:client) comes from the L2TP block of 10.0.8.10 to 10.0.8.20,
    // between PPTP's and IKEv2's.
    EXPECT_THAT(records[0], HasSubstr("\n10.0.8.10:10.0.8.15\n"));
    EXPECT_THAT(records[0], AllOf(HasSubstr("\nrequire-mschap-v2\n"), HasSubstr("\nrefuse-pap\n"),
                                  HasSubstr("\nms-dns 10.0.8.1\nms-dns 10.0.8.2\n")));
}

// IKEv2 beside L2TP, from the same form: with the shared secret, and with EAP-MSCHAPv2 and the
// account, the server proving itself by a certificate that the exported authority vouches for.
// Each client is given an address of IKEv2's own block (10.0.8.18 to 10.0.8.20); the kernel then
// refuses the tunnel's SA, as it refuses L2TP's.
TEST_F(VpnServiceInSandbox, Ikev2ClientsOfTheSecretAndOfTheAccountAreAuthenticatedAndAddressed) {
    const std::string psk = client("ikev2", {"psk", hexadecimal(kSecret)}).output;
    EXPECT_THAT(psk, HasSubstr("IKE_SA server[1] established between 192.0.2.10"));
    EXPECT_THAT(psk, HasSubstr("installing new virtual IP 10.0.8.18"));
    EXPECT_THAT(psk, AllOf(HasSubstr("installing DNS server 10.0.8.1"),
                           HasSubstr("installing DNS server 10.0.8.2")));
    // The form's search domain, as INTERNAL_DNS_DOMAIN, which this client takes but cannot use.
    EXPECT_THAT(psk, HasSubstr("processing INTERNAL_DNS_DOMAIN attribute"));
    client("leave");
    ASSERT_EQ(client("join").status, 0);

    const auto form = testsupport::validSettingsForm();
    const std::string eap =
        client("ikev2", {"eap", form.userName, hexadecimal(form.passWord), "/var/lib/vpnd/ca.pem"})
            .output;
    // Asked for no identity, the server answers as its address, which its certificate names.
    EXPECT_THAT(eap, HasSubstr("authentication of '192.0.2.1' with ECDSA"));
    EXPECT_THAT(eap, HasSubstr("EAP method EAP_MSCHAPV2 succeeded"));
    EXPECT_THAT(eap, HasSubstr("IKE_SA server[1] established between 192.0.2.10"));
    EXPECT_THAT(contents(kDaemonLog),
                AllOf(HasSubstr("]: IKEv2 clients get 10.0.8.18 to 10.0.8.20\n"),
                      HasSubstr("IKE_SA ikev2-psk[1] established"),
                      HasSubstr("IKE_SA ikev2-eap[2] established")));
}

TEST_F(VpnServiceInSandbox, Ikev2ClientsWithAWrongSecretPasswordOrAuthorityAreRefused) {
    const auto form = testsupport::validSettingsForm();
    const auto refused = [&](const std::vector<std::string>& arguments) {
        const std::string log = client("ikev2", arguments).output;
        client("leave");
        client("join");
        return log;
    };
    EXPECT_THAT(refused({"psk", hexadecimal(kSecret + "x")}), Not(HasSubstr("established")));
    EXPECT_THAT(
        refused({"eap", form.userName, hexadecimal(form.passWord + "x"), "/var/lib/vpnd/ca.pem"}),
        AllOf(HasSubstr("EAP_MSCHAPV2"), Not(HasSubstr("established"))));
    // An authority of the client's own making vouches for no certificate of this server's.
    ASSERT_EQ(runShell("pki --gen --type ecdsa >/tmp/other.key 2>/dev/null && pki --self --ca "
                       "--in /tmp/other.key --dn 'CN=someone else' --outform pem "
                       ">/tmp/other-ca.pem 2>/dev/null")
                  .status,
              0);
    EXPECT_THAT(refused({"eap", form.userName, hexadecimal(form.passWord), "/tmp/other-ca.pem"}),
                AllOf(HasSubstr("no trusted"), Not(HasSubstr("established"))));
    EXPECT_THAT(contents(kDaemonLog), Not(HasSubstr("]: charon: 0x")));
}

// The window's Stop kills vpnd with kill -9; its daemons still end as on a stop, and an L2TP
// client learns at once that the server is gone (xl2tpd's StopCCN), rather than when its own
// keepalives give up.
TEST_F(VpnServiceInSandbox, AKilledServersL2tpClientIsToldAtOnce) {
    ASSERT_EQ(runShell("nft delete table inet vpnd").status, 0);
    // Each wait below: ten seconds at the most.
    const auto tunnelSays = [](const std::string& what) {
        for (int round = 0; round < 100; ++round) {
            if (client("tunnel-log").output.find(what) != std::string::npos) return true;
            ::usleep(100000);
        }
        return false;
    };
    client("tunnel");
    ASSERT_TRUE(tunnelSays("tunnel up"));

    harness.controller.startupItem(nullptr);
    ASSERT_FALSE(harness.controller.checkVPND());

    EXPECT_TRUE(tunnelSays("StopCCN received"));
}

TEST_F(VpnServiceInSandbox, PptpGetsItsControlConnectionAndCallUpToPppdWithMppe128) {
    client("pptp");
    const auto records = awaitedServerPppdRecords("pptp");
    ASSERT_EQ(records.size(), 1u) << contents(kDaemonLog);
    EXPECT_THAT(records[0], HasSubstr("\n10.0.8.10:10.0.8.11\n"));
    EXPECT_THAT(records[0], HasSubstr("\nipparam\n192.0.2.10\n"));
    // pptpd and pptpctrl log only through syslog(3): vpnd brings their lines into its log.
    EXPECT_THAT(contents(kDaemonLog),
                AllOf(HasSubstr("]: pptpd: pptpd[1]: MGR: Manager process started\n"),
                      HasSubstr(": CTRL: Client 192.0.2.10 control connection started\n")));
    EXPECT_THAT(records[0],
                AllOf(HasSubstr("\nrequire-mschap-v2\n"), HasSubstr("\nrefuse-mschap\n"),
                      HasSubstr("\nrequire-mppe-128\nnomppe-40\n"),
                      HasSubstr("\nms-dns 10.0.8.1\nms-dns 10.0.8.2\n")));
}

// xl2tpd shares udp/1701 (SO_REUSEADDR), so a plain user's socket could bind it beside xl2tpd:
// bound to the server's own address it would answer clients as the server, bound to any address
// it would take their datagrams. While vpnd serves, no plain user may bind it, and were one to
// hold a socket on it anyway, what it sends from the port would not leave the machine.
TEST_F(VpnServiceInSandbox, APlainUsersSocketOnTheL2tpPortReachesNoClient) {
    const std::string rogue =
        "setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '\n"
        "import socket, time\n"
        "for address in (\"192.0.2.1\", \"0.0.0.0\"):\n"
        "    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
        "    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
        "    try:\n"
        "        s.bind((address, 1701))\n"
        "    except OSError as error:\n"
        "        print(\"cannot bind\", address, error.errno, flush=True)\n"
        "        continue\n"
        "    print(\"bound beside xl2tpd on\", address, flush=True)\n"
        "    for _ in range(20):\n"
        "        try:\n"
        "            s.sendto(b\"rogue SCCRP\", (\"192.0.2.10\", 1701))\n"
        "        except OSError:\n"
        "            pass\n"
        "        time.sleep(0.05)\n"
        "'";
    const std::string received = "/tmp/vpn-client-" + network() + "/udp-received";
    const std::string line = exec::shellQuote(VPN_CLIENT) + " " + network() + " udp-receive >" +
                             received + " 2>&1 & sleep 0.5; " + rogue + "; wait; cat " + received;
    const machine_test::ShellRun run = runShell(line, std::chrono::seconds(15));
    EXPECT_THAT(run.output, HasSubstr("cannot bind 192.0.2.1 13\n"));  // EACCES
    EXPECT_THAT(run.output, HasSubstr("cannot bind 0.0.0.0 13\n"));
    EXPECT_THAT(run.output, Not(HasSubstr("rogue SCCRP")));

    // Root's socket is the server's to have; one of a plain user's opened before the start
    // would have kept the server from starting (the port is taken), and the filter holds its
    // datagrams all the same: lowering the bar again for this check shows the filter alone.
    ASSERT_EQ(runShell("echo 1024 >/proc/sys/net/ipv4/ip_unprivileged_port_start").status, 0);
    const machine_test::ShellRun filtered = runShell(line, std::chrono::seconds(15));
    EXPECT_THAT(filtered.output, HasSubstr("bound beside xl2tpd on 192.0.2.1"));
    EXPECT_THAT(filtered.output, Not(HasSubstr("rogue SCCRP")));
}

// pptpd waits for each new connection's first packet before it takes the next one: five idle
// connections of one host held every newcomer up for fifty seconds. One host now holds two at
// most, each for three seconds, so that another host gets its call within ten.
TEST_F(VpnServiceInSandbox, IdleConnectionsOfOneHostLeaveAnotherItsPptpCall) {
    EXPECT_THAT(client("hold-pptp", {"5"}).output, HasSubstr("held 2 of 5"));
    const std::string call = client("pptp", {"10"}).output;
    EXPECT_EQ(awaitedServerPppdRecords("pptp").size(), 1u) << call << contents(kDaemonLog);
    EXPECT_THAT(contents(kDaemonLog), HasSubstr(": MGR: dropped slow initial connection\n"));
}

TEST_F(VpnServiceInSandbox, TheApplicationsStopLeavesNoDaemonNoPortAndNoSecret) {
    client("pptp");  // a call's pptpctrl and pppd are the server's too
    harness.controller.startupItem(nullptr);
    ASSERT_FALSE(harness.controller.checkVPND());

    // The children end with the daemon; give the kernel its moment to reap them.
    for (int round = 0; round < 100 && !testsupport::serverDaemonsLeft().empty(); ++round)
        ::usleep(20000);
    EXPECT_THAT(testsupport::serverDaemonsLeft(), testing::IsEmpty());
    EXPECT_FALSE(vpnd::isPortTaken(vpnd::Transport::udp, 500));
    EXPECT_FALSE(vpnd::isPortTaken(vpnd::Transport::udp, 4500));
    EXPECT_FALSE(vpnd::isPortTaken(vpnd::Transport::udp, 1701));
    EXPECT_FALSE(vpnd::isPortTaken(vpnd::Transport::tcp, 1723));

    // Nothing of the secret is left on disk: the killed daemon's guardian removed its folder.
    EXPECT_FALSE(std::filesystem::exists("/var/run/vpnd"));
    for (const char* place : {"/run", "/tmp", "/etc", "/var/log", "/Library/StartupItems"}) {
        EXPECT_THAT(filesHolding(place, hexadecimal(kSecret).substr(2)), testing::IsEmpty())
            << place;
        EXPECT_THAT(filesHolding(place, kSecret), testing::IsEmpty()) << place;
    }
}

}  // namespace
