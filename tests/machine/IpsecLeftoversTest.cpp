// Which of the kernel's IPSec entries are the server's, from ip's one-line listings.
#include "machine/vpnd/IpsecLeftovers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace machine_test {
namespace {

// As "ip -o xfrm policy list" prints them: charon's pair for an L2TP client, a client whose own
// port is 1701 as well, a socket policy and one of another IPSec user's.
constexpr const char* kPolicies =
    "src 192.0.2.1/32 dst 192.0.2.10/32 proto udp sport 1701 \\\tdir out priority 0 ptype main "
    "\\\ttmpl src 192.0.2.1 dst 192.0.2.10\\\t\\\tproto esp reqid 1 mode transport\\\n"
    "src 192.0.2.10/32 dst 192.0.2.1/32 proto udp dport 1701 \\\tdir in priority 0 ptype main "
    "\\\ttmpl src 192.0.2.10 dst 192.0.2.1\\\t\\\tproto esp reqid 1 mode transport\\\n"
    "src 192.0.2.1/32 dst 192.0.2.11/32 proto udp sport 1701 dport 1701 \\\tdir out priority 0 "
    "ptype main \\\ttmpl src 192.0.2.1 dst 192.0.2.11\\\t\\\tproto esp reqid 4 mode transport\\\n"
    "src 0.0.0.0/0 dst 0.0.0.0/0 \\\tsocket in priority 0 ptype main \\\n"
    "src 192.0.2.10/32 dst 192.0.2.1/32 proto tcp dport 1701 \\\tdir in priority 0 ptype main "
    "\\\ttmpl src 192.0.2.10 dst 192.0.2.1\\\t\\\tproto esp reqid 9 mode transport\\\n"
    "src 192.0.2.10/32 dst 192.0.2.1/32 proto udp dport 17010 \\\tdir in priority 0 ptype main "
    "\\\ttmpl src 192.0.2.10 dst 192.0.2.1\\\t\\\tproto esp reqid 10 mode transport\\\n";

// As "ip -o xfrm state list nokeys" prints them: a killed server's state whose policy is gone,
// and another user's.
constexpr const char* kStates =
    "src 192.0.2.1 dst 192.0.2.12\\\tproto esp spi 0xc1a2b3c4 reqid 6 mode transport\\\t"
    "replay-window 0 \\\tauth-trunc hmac(sha1) 96\\\tenc cbc(aes) \\\tanti-replay context: seq "
    "0x0\\\tsel src 192.0.2.1/32 dst 192.0.2.12/32 proto udp sport 1701 \\\n"
    "src 192.0.2.1 dst 192.0.2.13\\\tproto esp spi 0xc1a2b3c5 reqid 11 mode tunnel\\\t"
    "replay-window 32 \\\tsel src 0.0.0.0/0 dst 0.0.0.0/0 \\\n";

TEST(IpsecLeftoversTest, TheServersEntriesAreThoseOnUdp1701AtEitherEnd) {
    EXPECT_THAT(vpnd::serverRequestIds(kPolicies, kStates), testing::ElementsAre(1, 4, 6));
    EXPECT_THAT(vpnd::serverRequestIds("", ""), testing::IsEmpty());
}

}  // namespace
}  // namespace machine_test
