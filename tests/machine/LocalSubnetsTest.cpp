// Which of the machine's subnets proxy ARP can serve, read in a network namespace of the test's
// own, and which of them holds a client range.
#include "machine/vpnd/LocalSubnets.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace machine_test {
namespace {

using vpnd::AddressPool;
using vpnd::Subnet;

std::string described(const std::vector<Subnet>& subnets) {
    std::string text;
    for (const Subnet& subnet : subnets) {
        text += subnet.interface + " " + vpnd::dottedQuad(subnet.network) + "/" +
                vpnd::dottedQuad(subnet.mask) + "\n";
    }
    return text;
}

// What proxyArpSubnets() finds in a new network namespace after `setUp` (shell lines) ran there.
std::string subnetsFoundAfter(const std::string& setUp) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string found = "cannot make the namespace\n";
        if (::unshare(CLONE_NEWNET) == 0 && std::system(setUp.c_str()) == 0) {
            found = described(vpnd::proxyArpSubnets());
        }
        const bool written =
            ::write(channel[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    std::string found;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        found.append(buffer, got);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return found;
}

TEST(LocalSubnetsTest, OnlyBroadcastInterfacesThatAreUpAndUseArpCount) {
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    EXPECT_EQ(subnetsFoundAfter("set -e\n"
                                "ip link set lo up\n"
                                "ip link add lan0 type veth peer name lan1\n"
                                "ip addr add 10.0.8.1/24 dev lan0\n"
                                "ip link set lan0 up\n"
                                "ip addr add 10.2.0.1/24 dev lan1\n"
                                "ip link set lan1 arp off up\n"
                                "ip link add down0 type veth peer name down1\n"
                                "ip addr add 10.4.0.1/24 dev down0\n"
                                "ip tuntap add ptp0 mode tun\n"
                                "ip addr add 10.3.0.1 peer 10.3.0.2 dev ptp0\n"
                                "ip link set ptp0 up\n"),
              "lan0 10.0.8.0/255.255.255.0\n");
}

struct HoldingCase {
    const char* name;
    AddressPool range;
    const char* holder;  // nullptr: none
};

void PrintTo(const HoldingCase& holding, std::ostream* out) { *out << holding.name; }

class SubnetHoldingTest : public testing::TestWithParam<HoldingCase> {};

TEST_P(SubnetHoldingTest, ARangeIsHeldOnlyByASubnetOfAllItsAddresses) {
    const std::vector<Subnet> subnets{{"wan", 0xc0000200, 0xffffff00},   // 192.0.2.0/24
                                      {"lan", 0x0a000800, 0xffffff00}};  // 10.0.8.0/24
    const Subnet* holder = vpnd::subnetHolding(GetParam().range, subnets);
    EXPECT_EQ(holder ? holder->interface.c_str() : std::string("none"),
              std::string(GetParam().holder ? GetParam().holder : "none"));
}

INSTANTIATE_TEST_SUITE_P(
    Ranges, SubnetHoldingTest,
    testing::Values(HoldingCase{"inside_the_second", {0x0a00080a, 11}, "lan"},
                    HoldingCase{"the_whole_subnet", {0x0a000800, 256}, "lan"},
                    HoldingCase{"one_address", {0xc00002fe, 1}, "wan"},
                    HoldingCase{"running_past_its_end", {0x0a0008fa, 10}, nullptr},
                    HoldingCase{"starting_before_it", {0x0a0007fe, 4}, nullptr},
                    HoldingCase{"in_no_subnet", {0xac10000a, 11}, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine_test
