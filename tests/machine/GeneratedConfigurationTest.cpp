// The daemons' configurations generated from the remote-access configuration: the address plan,
// what each file says, and that no text of the form changes what a file means.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/CharonConfiguration.h"
#include "machine/vpnd/ConfigurationError.h"
#include "machine/vpnd/L2tpPptpConfiguration.h"
#include "machine/vpnd/PppdOptions.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::HasSubstr;
using testing::Not;

std::uint32_t address(const char* text) { return vpnd::ipv4Address(text, "test address"); }

struct PlanCase {
    const char* first;
    const char* last;
    std::size_t services;
    std::int64_t maximumSessions;
    std::vector<std::pair<const char*, std::uint32_t>> pools;  // first address, count
};

class AddressPlanTest : public testing::TestWithParam<PlanCase> {};

TEST_P(AddressPlanTest, TheServerTakesTheFirstAndTheServicesShareTheRestWithoutOverlap) {
    const PlanCase& plan = GetParam();
    const vpnd::AddressPlan planned = vpnd::planAddresses(address(plan.first), address(plan.last),
                                                          plan.services, plan.maximumSessions);
    EXPECT_EQ(planned.serverAddress, address(plan.first));
    ASSERT_EQ(planned.pools.size(), plan.pools.size());
    for (std::size_t index = 0; index < plan.pools.size(); ++index) {
        EXPECT_EQ(vpnd::dottedQuad(planned.pools[index].first), plan.pools[index].first);
        EXPECT_EQ(planned.pools[index].count, plan.pools[index].second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressPlanTest,
    testing::Values(
        PlanCase{"10.0.0.20", "10.0.0.30", 2, 128, {{"10.0.0.21", 5}, {"10.0.0.26", 5}}},
        // An odd number of client addresses: the first service takes the larger share.
        PlanCase{"10.0.0.20", "10.0.0.23", 2, 0, {{"10.0.0.21", 2}, {"10.0.0.23", 1}}},
        PlanCase{"10.0.0.20", "10.0.0.21", 1, 0, {{"10.0.0.21", 1}}},
        // MaximumSessions bounds the sessions of both services together.
        PlanCase{"10.0.0.1", "10.0.0.254", 2, 4, {{"10.0.0.2", 2}, {"10.0.0.4", 2}}},
        // inet_aton's short forms, and a range across a byte boundary.
        PlanCase{"10.1", "10.0.1.4", 2, 1000, {{"10.0.0.2", 130}, {"10.0.0.132", 129}}},
        // Without a maximum, a large range gives 128 sessions in all, not one per address.
        PlanCase{"10.0.0.1", "10.0.255.254", 2, 0, {{"10.0.0.2", 64}, {"10.0.0.66", 64}}},
        PlanCase{"1.0.0.1", "255.255.255.254", 1, 0, {{"1.0.0.2", 128}}},
        // A maximum of the configuration's own is kept, even above that bound.
        PlanCase{"10.0.0.1", "10.0.1.254", 1, 300, {{"10.0.0.2", 300}}}));

struct RefusedRange {
    const char* first;
    const char* last;
    std::size_t services;
    const char* reason;
};

class AddressPlanRefusalTest : public testing::TestWithParam<RefusedRange> {};

TEST_P(AddressPlanRefusalTest, IsRefusedWithItsReason) {
    const RefusedRange& range = GetParam();
    try {
        vpnd::planAddresses(address(range.first), address(range.last), range.services, 0);
        ADD_FAILURE() << "planned";
    } catch (const vpnd::ConfigurationError& error) {
        EXPECT_THAT(error.what(), HasSubstr(range.reason));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, AddressPlanRefusalTest,
    testing::Values(RefusedRange{"10.0.0.9", "10.0.0.8", 2, "before its start 10.0.0.9"},
                    RefusedRange{"10.0.0.9", "10.0.0.10", 2, "is too small"},
                    // The server's end of every link would be a network or broadcast address.
                    RefusedRange{"0.0.0.0", "255.255.255.255", 1,
                                 "starts at 0.0.0.0, a network or broadcast address"},
                    RefusedRange{"192.168.1.0", "192.168.1.20", 2,
                                 "starts at 192.168.1.0, a network or broadcast address"},
                    RefusedRange{"10.0.3.255", "10.0.4.20", 1,
                                 "starts at 10.0.3.255, a network or broadcast address"}));

TEST(AddressTest, TextThatIsNoAddressIsRefused) {
    EXPECT_THROW(vpnd::ipv4Address("10.0.0.x", "the first address"), vpnd::ConfigurationError);
}

const vpnd::RuntimeLayout kLayout{"/var/run/vpnd"};

vpnd::ServicePlan plan(const char* subType, std::string secret = "") {
    vpnd::ServedService service;
    service.name = std::string("com.apple.ppp.") + (subType[0] == 'L' ? "l2tp" : "pptp");
    service.subType = subType;
    service.dnsServers = {"10.1", "8.8.8.8"};
    service.sharedSecret = std::move(secret);
    service.ppp = {.mppe128 = subType[0] == 'P',
                   .mppe40 = false,
                   .lcpEchoInterval = 60,
                   .lcpEchoFailure = 5,
                   .verbose = true};
    return {service, address("10.0.0.20"), {address("10.0.0.250"), 10}, std::nullopt};
}

TEST(PppdOptionsTest, EachServiceRequiresMsChapV2AndOffersBothDnsServers) {
    for (const char* subType : {"L2TP", "PPTP"}) {
        const std::string options = vpnd::pppdOptions(kLayout, plan(subType));
        for (const char* line :
             {"\nauth\n", "\nrequire-mschap-v2\n", "\nrefuse-pap\n", "\nrefuse-chap\n",
              "\nrefuse-mschap\n", "\nrefuse-eap\n", "\nms-dns 10.0.0.1\nms-dns 8.8.8.8\n",
              "\nlcp-echo-interval 60\n", "\nlcp-echo-failure 5\n", "\nproxyarp\n"}) {
            EXPECT_THAT(options, HasSubstr(line)) << subType;
        }
        EXPECT_THAT(options, HasSubstr("\nip-up-script /var/run/vpnd/ip-up." +
                                       plan(subType).fileSuffix() + "\n"));
    }
    const std::string pptp = vpnd::pppdOptions(kLayout, plan("PPTP"));
    EXPECT_THAT(pptp, HasSubstr("\nrequire-mppe-128\nnomppe-40\n"));
    EXPECT_THAT(vpnd::pppdOptions(kLayout, plan("L2TP")), Not(HasSubstr("mppe")));
}

// pppd reads an options file on a terminal: it exits 2 for an option it refuses, and 4 when it
// took every option and then found no PPP in the kernel (as here).
int pppdStatusFor(const std::string& optionsFile) {
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execl("/usr/sbin/pppd", "pppd", "file", optionsFile.c_str(), "nodetach", nullptr);
        ::_exit(127);
    }
    char buffer[512];
    while (::read(terminal, buffer, sizeof buffer) > 0) {
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// pppd's debug dumps every CHAP challenge and response with the peer's name: with verbose
// logging on (the plan's), neither pppd's options nor xl2tpd ask for it.
TEST(PppdOptionsTest, VerboseLoggingAsksNoPppdForItsAuthenticationDumps) {
    for (const char* subType : {"L2TP", "PPTP"}) {
        ASSERT_TRUE(plan(subType).service.ppp.verbose);
        EXPECT_THAT(vpnd::pppdOptions(kLayout, plan(subType)), Not(HasSubstr("debug"))) << subType;
    }
    EXPECT_THAT(vpnd::xl2tpdConf(kLayout, plan("L2TP")), HasSubstr("\nppp debug = no\n"));
}

TEST(PppdOptionsTest, TheRealPppdAcceptsEveryGeneratedOptionsFile) {
    testsupport::TemporaryFolder folder;
    const vpnd::RuntimeLayout layout{folder.path()};
    for (const char* subType : {"L2TP", "PPTP"}) {
        const std::string file = folder / (std::string("options.") + subType);
        std::ofstream(file) << vpnd::pppdOptions(layout, plan(subType));
        EXPECT_EQ(pppdStatusFor(file), 4) << subType << " options refused by pppd";
    }
    // The check itself tells a refused file apart.
    std::ofstream(folder / "refused") << "ms-dns 10.0.0.x\n";
    EXPECT_EQ(pppdStatusFor(folder / "refused"), 2);
}

TEST(DaemonConfigurationTest, Xl2tpdAndPptpdHandOutTheirPoolWithTheServersEnd) {
    const std::string xl2tpd = vpnd::xl2tpdConf(kLayout, plan("L2TP"));
    EXPECT_THAT(xl2tpd, HasSubstr("\nip range = 10.0.0.250-10.0.1.3\n"));
    EXPECT_THAT(xl2tpd, HasSubstr("\nlocal ip = 10.0.0.20\n"));
    EXPECT_THAT(xl2tpd, HasSubstr("\npppoptfile = /var/run/vpnd/options.l2tp\n"));
    const std::string pptpd = vpnd::pptpdConf(kLayout, plan("PPTP"));
    // pptpd names ranges by their last byte: a pool across a boundary is two ranges.
    EXPECT_THAT(pptpd, HasSubstr("\nremoteip 10.0.0.250-255,10.0.1.0-3\n"));
    EXPECT_THAT(pptpd, HasSubstr("\nlocalip 10.0.0.20\n"));
    EXPECT_THAT(pptpd, HasSubstr("\nconnections 10\n"));
    EXPECT_THAT(pptpd, HasSubstr("\noption /var/run/vpnd/options.pptp\n"));
}

// The secret as charon reads it back: "0x" and two hexadecimal digits a byte.
std::string secretIn(const std::string& swanctlConf) {
    const auto at = swanctlConf.find("secret = 0x");
    if (at == std::string::npos) return "<no hexadecimal secret>";
    std::string bytes;
    for (auto digit = at + 11; std::isxdigit(static_cast<unsigned char>(swanctlConf[digit]));
         digit += 2) {
        bytes += static_cast<char>(std::stoi(swanctlConf.substr(digit, 2), nullptr, 16));
    }
    return bytes;
}

class HostileSecretTest : public testing::TestWithParam<std::string> {};

TEST_P(HostileSecretTest, ReachesCharonIntactAndChangesNothingElse) {
    const std::string conf = vpnd::swanctlConf(plan("L2TP", GetParam()), kLayout, std::nullopt);
    EXPECT_EQ(secretIn(conf), GetParam());
    // Everything but the secret's own line reads as with a plain secret.
    const std::string plain = vpnd::swanctlConf(plan("L2TP", "x"), kLayout, std::nullopt);
    const auto withoutSecret = [](const std::string& text) {
        return text.substr(0, text.find("secret = 0x")) + text.substr(text.rfind("\n    }\n}\n"));
    };
    EXPECT_EQ(withoutSecret(conf), withoutSecret(plain));
}

INSTANTIATE_TEST_SUITE_P(Texts, HostileSecretTest,
                         testing::Values("with blank", "quote\"d", "hash # comment", "back\\slash",
                                         "new\nline }\nsecrets {", "gr\xc3\xbc\xc3\x9f", "'single'",
                                         "${HOME}$(id)", std::string(4000, 'k')));

}  // namespace
}  // namespace machine_test
