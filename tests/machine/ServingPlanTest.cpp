// The services' shares of the address range when their MaximumSessions differ: the smallest cap
// bounds every address handed out, whichever service names it.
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
    const vpnd::Served served{{service("PPTP", GetParam().pptp), service("L2TP", GetParam().l2tp)},
                              "alice"};
    std::uint32_t handedOut = 0;
    for (const vpnd::ServicePlan& plan : vpnd::planServices(served)) handedOut += plan.pool.count;
    EXPECT_EQ(handedOut, GetParam().handedOut);
}

INSTANTIATE_TEST_SUITE_P(Caps, SessionCapTest,
                         testing::Values(Caps{6, 4, 4}, Caps{4, 6, 4}, Caps{0, 5, 5}, Caps{5, 0, 5},
                                         Caps{0, 0, 10}, Caps{12, 20, 10}));

}  // namespace
}  // namespace machine_test
