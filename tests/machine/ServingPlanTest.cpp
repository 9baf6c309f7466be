// The services' shares of the address range: the smallest MaximumSessions bounds every address
// handed out, whichever service names it, and L2TP over IPSec gives IKEv2 a block of its own.
#include "machine/vpnd/ServingPlan.h"

#include <gtest/gtest.h>

namespace machine_test {
namespace {

struct Caps {
    std::int64_t pptp;  // 0: no cap of its own
    std::int64_t l2tp;
    std::uint32_t handedOut;
};

void PrintTo(const Caps& caps, std::ostream* out) {
    *out << "PPTP " << caps.pptp << ", L2TP " << caps.l2tp;
}

vpnd::ServedService service(const char* subType, std::int64_t maximumSessions) {
    vpnd::ServedService service;
    service.subType = subType;
    // The server's end and ten addresses for clients.
    service.firstAddress = "10.0.0.1";
    service.lastAddress = "10.0.0.11";
    service.maximumSessions = maximumSessions;
    return service;
}

class SessionCapTest : public testing::TestWithParam<Caps> {};

TEST_P(SessionCapTest, HandsOutExactlyTheSmallestCapOfAddresses) {
    const vpnd::Served served{
        {service("PPTP", GetParam().pptp), service("L2TP", GetParam().l2tp)}, "alice", "password"};
    std::uint32_t handedOut = 0;
    for (const vpnd::ServicePlan& plan : vpnd::planServices(served)) {
        handedOut += plan.pool.count + (plan.ikev2Pool ? plan.ikev2Pool->count : 0);
    }
    EXPECT_EQ(handedOut, GetParam().handedOut);
}

INSTANTIATE_TEST_SUITE_P(Caps, SessionCapTest,
                         testing::Values(Caps{6, 4, 4}, Caps{4, 6, 4}, Caps{0, 5, 5}, Caps{5, 0, 5},
                                         Caps{0, 0, 10}, Caps{12, 20, 10}));

std::string pool(const std::optional<vpnd::AddressPool>& block) {
    if (!block) return "none";
    return vpnd::dottedQuad(block->first) + "+" + std::to_string(block->count);
}

TEST(Ikev2PlanTest, L2tpOverIpsecGivesIkev2ABlockAfterTheServicesOwnWhenTheRangeHasOne) {
    // PPTP and L2TP: ten client addresses in three blocks, IKEv2's the last.
    auto plans =
        vpnd::planServices({{service("PPTP", 0), service("L2TP", 0)}, "alice", "password"});
    ASSERT_EQ(plans.size(), 2u);
    EXPECT_EQ(pool(plans[0].pool), "10.0.0.2+4");
    EXPECT_EQ(pool(plans[0].ikev2Pool), "none");
    EXPECT_EQ(pool(plans[1].pool), "10.0.0.6+3");
    EXPECT_EQ(pool(plans[1].ikev2Pool), "10.0.0.9+3");

    // PPTP alone serves no IKEv2.
    plans = vpnd::planServices({{service("PPTP", 0)}, "alice", "password"});
    EXPECT_EQ(pool(plans[0].ikev2Pool), "none");

    // A range with one client address keeps it for L2TP: IKEv2 is left out, L2TP still served.
    auto small = service("L2TP", 0);
    small.lastAddress = "10.0.0.2";
    plans = vpnd::planServices({{small}, "alice", "password"});
    EXPECT_EQ(pool(plans[0].pool), "10.0.0.2+1");
    EXPECT_EQ(pool(plans[0].ikev2Pool), "none");
}

}  // namespace
}  // namespace machine_test
