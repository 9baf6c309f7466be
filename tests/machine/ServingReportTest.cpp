// The lines in which the daemon says what it serves.
#include "machine/vpnd/ServingReport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace machine_test {
namespace {

using testing::ElementsAre;

TEST(ServingReportTest, NamesEachServiceWithItsRangeDnsAndSearchDomainsThenTheAccount) {
    const vpnd::Served served{{
                                  {"com.apple.ppp.pptp",
                                   "PPTP",
                                   "10.0.0.10",
                                   "10.0.0.20",
                                   {"10.0.0.1", "8.8.8.8"},
                                   {"vpn.example"},
                                   "",
                                   {},
                                   0},
                                  {"com.apple.ppp.l2tp",
                                   "L2TP",
                                   "10.0.0.30",
                                   "10.0.0.40",
                                   {"10.0.0.1"},
                                   {},
                                   "the-shared-secret",
                                   {},
                                   0},
                              },
                              "alice smith",
                              "the account's password"};
    EXPECT_THAT(vpnd::servingReport(served),
                ElementsAre("serving com.apple.ppp.pptp (PPTP): addresses 10.0.0.10 to 10.0.0.20, "
                            "DNS servers 10.0.0.1, 8.8.8.8, search domain vpn.example",
                            "serving com.apple.ppp.l2tp (L2TP over IPSec): addresses 10.0.0.30 to "
                            "10.0.0.40, DNS server 10.0.0.1, no search domain",
                            "VPN account: alice smith"));
}

}  // namespace
}  // namespace machine_test
