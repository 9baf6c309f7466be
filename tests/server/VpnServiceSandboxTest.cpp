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
// a checkout's build tree, this test's binary among it, may lie.
std::vector<std::string> filesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (error) break;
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
    static std::vector<std::string> serverPppdRecords(const std::string& service) {
        std::vector<std::string> records;
        for (const std::string& file : filesHolding("/tmp", "/var/run/vpnd/options." + service)) {
            if (file.starts_with(kRecords)) records.push_back(contents(file));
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

    ASSERT_EQ(runShell("nft delete table inet l2tp_over_ipsec").status, 0);
    client("l2tp");
    const auto records = awaitedServerPppdRecords("l2tp");
    EXPECT_THAT(contents(kDaemonLog),
                HasSubstr("xl2tpd: xl2tpd[1]: Call established with 192.0.2.10"));
    ASSERT_EQ(records.size(), 1u) << contents(kDaemonLog);
    // The address pair (server:client) comes from the L2TP share of 10.0.8.10 to 10.0.8.20.
    EXPECT_THAT(records[0], HasSubstr("\n10.0.8.10:10.0.8.16\n"));
    EXPECT_THAT(records[0], AllOf(HasSubstr("\nrequire-mschap-v2\n"), HasSubstr("\nrefuse-pap\n"),
                                  HasSubstr("\nms-dns 10.0.8.1\nms-dns 10.0.8.2\n")));
}

TEST_F(VpnServiceInSandbox, PptpGetsItsControlConnectionAndCallUpToPppdWithMppe128) {
    client("pptp");
    const auto records = awaitedServerPppdRecords("pptp");
    ASSERT_EQ(records.size(), 1u) << contents(kDaemonLog);
    EXPECT_THAT(records[0], HasSubstr("\n10.0.8.10:10.0.8.11\n"));
    EXPECT_THAT(records[0], HasSubstr("\nipparam\n192.0.2.10\n"));
    EXPECT_THAT(records[0],
                AllOf(HasSubstr("\nrequire-mschap-v2\n"), HasSubstr("\nrefuse-mschap\n"),
                      HasSubstr("\nrequire-mppe-128\nnomppe-40\n"),
                      HasSubstr("\nms-dns 10.0.8.1\nms-dns 10.0.8.2\n")));
}

TEST_F(VpnServiceInSandbox, TheApplicationsStopLeavesNoDaemonNoPortAndNoSecretOutsideTheFolder) {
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

    // What a killed daemon leaves is in its root-only folder, which the next start clears.
    struct stat folder {};
    ASSERT_EQ(::stat("/var/run/vpnd", &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    for (const char* place : {"/run", "/tmp", "/etc", "/var/log", "/Library/StartupItems"}) {
        for (const std::string& file : filesHolding(place, hexadecimal(kSecret).substr(2))) {
            EXPECT_TRUE(file.starts_with("/run/vpnd/")) << file;
        }
        EXPECT_THAT(filesHolding(place, kSecret), testing::IsEmpty()) << place;
    }
}

}  // namespace
