// One L2TP/IPSec client per public address: the records of charon's hook for L2TP's SAs, and
// which of them the daemon refuses.
#include "machine/vpnd/L2tpIpsecPeers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exec/ShellQuote.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::ElementsAreArray;

// Identities in the hook's hexadecimal: 192.168.1.10 and 192.168.1.11.
constexpr const char* kLaptop = "3139322e3136382e312e3130";
constexpr const char* kPhone = "3139322e3136382e312e3131";

std::string record(const char* event, int ikeSa, const char* address, const char* identity) {
    return std::string(event) + " " + std::to_string(ikeSa) + " " + address + " " + identity;
}

struct PeersCase {
    const char* what;
    std::vector<std::string> records;
    std::vector<std::string> refusedIkeSas;
};

void PrintTo(const PeersCase& peersCase, std::ostream* out) { *out << peersCase.what; }

class L2tpIpsecPeersTest : public testing::TestWithParam<PeersCase> {};

TEST_P(L2tpIpsecPeersTest, RefusesASecondClientBehindAnAddressThatHasOne) {
    vpnd::L2tpIpsecPeers peers;
    std::vector<std::string> refused;
    for (const std::string& each : GetParam().records) {
        if (const auto refusal = peers.take(each)) refused.push_back(refusal->ikeSa);
    }
    EXPECT_THAT(refused, ElementsAreArray(GetParam().refusedIkeSas)) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Records, L2tpIpsecPeersTest,
    testing::Values(
        PeersCase{"a second client behind the same NAT",
                  {record("up", 1, "192.0.2.10", kLaptop), record("up", 2, "192.0.2.10", kPhone)},
                  {"2"}},
        PeersCase{"the same client again, from a new IKE SA",
                  {record("up", 1, "192.0.2.10", kLaptop), record("up", 2, "192.0.2.10", kLaptop),
                   record("down", 1, "192.0.2.10", kLaptop), record("up", 3, "192.0.2.10", kPhone)},
                  {"3"}},
        PeersCase{"one private address behind two NATs",
                  {record("up", 1, "192.0.2.10", kLaptop), record("up", 2, "192.0.2.20", kLaptop)},
                  {}},
        PeersCase{"the second after the first has gone",
                  {record("up", 1, "192.0.2.10", kLaptop), record("down", 1, "192.0.2.10", kLaptop),
                   record("up", 2, "192.0.2.10", kPhone)},
                  {}},
        PeersCase{"a refused client's end frees nothing",
                  {record("up", 1, "192.0.2.10", kLaptop), record("up", 2, "192.0.2.10", kPhone),
                   record("down", 2, "192.0.2.10", kPhone), record("up", 3, "192.0.2.10", kPhone)},
                  {"2", "3"}},
        PeersCase{"the first still has one of its two SAs",
                  {record("up", 1, "192.0.2.10", kLaptop), record("up", 1, "192.0.2.10", kLaptop),
                   record("down", 1, "192.0.2.10", kLaptop), record("up", 2, "192.0.2.10", kPhone)},
                  {"2"}},
        PeersCase{"records that are not the hook's",
                  {record("up", 1, "192.0.2.10", kLaptop), "up 2 192.0.2.10", "up x 192.0.2.10 -",
                   "up 2 192.0.2.10.1 -", "up 2 192.0.2.10 zz", "left 2 192.0.2.10 -",
                   record("down", 1, "192.0.2.10", kLaptop), record("up", 3, "192.0.2.10", kPhone)},
                  {}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The hook, run with the environment charon gives it: whatever identity a client gives stays
// one word of one record, and up and down of the first client leave the address to the next.
TEST(L2tpIpsecHookTest, TheHookCharonRunsWritesRecordsThatTellClientsApart) {
    testsupport::TemporaryFolder folder;
    const vpnd::RuntimeLayout layout{folder.path()};
    const std::string hook = folder / "updown";
    std::ofstream(hook) << vpnd::l2tpIpsecUpdownScript(layout);
    const auto recordOf = [&](const char* verb, int ikeSa, const std::string& identity) {
        const std::string command =
            std::string("PLUTO_VERB=") + verb + " PLUTO_UNIQUEID=" + std::to_string(ikeSa) +
            " PLUTO_PEER=198.51.100.9 PLUTO_PEER_ID=" + exec::shellQuote(identity) + " sh " +
            exec::shellQuote(hook);
        ::unlink(layout.l2tpPeers().c_str());
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream written(layout.l2tpPeers());
        std::stringstream text;
        text << written.rdbuf();
        return text.str();
    };
    const std::string odd = "laptop \"$(id)\"\nup 9 198.51.100.9 -";
    vpnd::L2tpIpsecPeers peers;
    EXPECT_EQ(peers.take(recordOf("up-host", 1, odd)), std::nullopt);
    const auto refusal = peers.take(recordOf("up-host", 2, "192.168.1.11"));
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->ikeSa, "2");
    EXPECT_THAT(refusal->logLine,
                testing::AllOf(testing::HasSubstr("second L2TP/IPSec client behind 198.51.100.9"),
                               testing::HasSubstr("IKEv2 serves several")));
    EXPECT_EQ(peers.take(recordOf("down-host", 1, odd)), std::nullopt);
    EXPECT_EQ(peers.take(recordOf("up-host", 3, "192.168.1.11")), std::nullopt);
    EXPECT_EQ(recordOf("up-client", 4, odd), "");
}

// The marks the hook reads: the identity of the client behind each address, in the hook's
// hexadecimal, and none once that client has gone.
TEST(L2tpIpsecHookTest, TheDaemonKeepsTheMarkOfEachAddressThatHasAClient) {
    testsupport::TemporaryFolder folder;
    const vpnd::RuntimeLayout layout{folder.path()};
    const auto markOf = [&](const char* address) {
        std::ifstream file(layout.l2tpPeerMark(address));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    vpnd::L2tpIpsecPeers peers;
    peers.take(record("up", 1, "192.0.2.10", kLaptop));
    peers.take(record("up", 2, "192.0.2.20", kPhone));
    peers.keepMarksIn(layout);
    EXPECT_EQ(markOf("192.0.2.10"), std::string(kLaptop) + "\n");
    EXPECT_EQ(markOf("192.0.2.20"), std::string(kPhone) + "\n");
    peers.take(record("down", 1, "192.0.2.10", kLaptop));
    peers.keepMarksIn(layout);
    EXPECT_EQ(markOf("192.0.2.10"), "");
    EXPECT_EQ(markOf("192.0.2.20"), std::string(kPhone) + "\n");
}

}  // namespace
}  // namespace machine_test
