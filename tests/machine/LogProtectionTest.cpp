// What keeps the daemon's log bounded and free of what an attacker wants: its rotation, the limit
// on charon's lines about unauthenticated peers and the dropping of pppd's authentication dumps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "foundation/FileContents.h"
#include "machine/vpnd/AuthenticationDumps.h"
#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/UnauthenticatedLineLimit.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(DaemonLogRotationTest, AFullLogBecomesThePreviousOneAndOnlyOneIsKept) {
    const testsupport::TemporaryFolder folder;
    const std::string path = folder / "vpnd.log";
    constexpr std::uintmax_t kLimit = 4096;
    const auto log = vpnd::DaemonLog::open(path, kLimit);
    const std::string message(100, 'x');
    // Three logs' worth, as a flood writes them.
    for (int index = 0; index < 3 * 4096 / 100; ++index) log.line(message);
    log.line("last");

    const std::uintmax_t lineSize = 20 + 16 + message.size();
    EXPECT_LE(std::filesystem::file_size(path), kLimit + lineSize);
    EXPECT_LE(std::filesystem::file_size(path + ".1"), kLimit + lineSize);
    EXPECT_GE(std::filesystem::file_size(path + ".1"), kLimit);
    EXPECT_FALSE(std::filesystem::exists(path + ".2"));
    EXPECT_THAT(foundation::contentsOfFile(path).value_or(""), testing::EndsWith("]: last\n"));
    struct stat fresh {};
    ASSERT_EQ(::stat(path.c_str(), &fresh), 0);
    EXPECT_EQ(fresh.st_mode & 07777, 0640u);
}

TEST(DaemonLogRotationTest, TheGuardianWritesOnlyIntoALogThatIsThere) {
    const testsupport::TemporaryFolder folder;
    EXPECT_FALSE(vpnd::DaemonLog::openExisting(folder / "vpnd.log", 42));
    EXPECT_FALSE(std::filesystem::exists(folder / "vpnd.log"));

    vpnd::DaemonLog::open(folder / "vpnd.log");
    const auto log = vpnd::DaemonLog::openExisting(folder / "vpnd.log", 42);
    ASSERT_TRUE(log);
    log->line("server stopped");
    EXPECT_THAT(foundation::contentsOfFile(folder / "vpnd.log").value_or(""),
                testing::EndsWith(" vpnd[42]: server stopped\n"));
}

// charon's lines, with the limit's clock in the test's hand.
class UnauthenticatedLineLimitTest : public testing::Test {
  protected:
    void take(const std::string& line) { limit.take(line); }
    void take(const std::string& line, int times) {
        for (int index = 0; index < times; ++index) take(line);
    }
    void wait(std::chrono::milliseconds span) { now += span; }

    std::chrono::steady_clock::time_point now{};
    std::vector<std::string> written;
    vpnd::UnauthenticatedLineLimit limit{
        [this](const std::string& line) { written.push_back(line); },
        [this](const std::string& summary) { written.push_back("summary: " + summary); },
        [this] { return now; }};
};

constexpr const char* kUnknownPeer =
    "09[NET] ignoring IKE_SA setup from 192.0.2.66, per-IP half-open IKE_SA limit of 5 reached";
constexpr const char* kHalfOpen =
    "10[IKE] <l2tp-ipsec|7> 192.0.2.66 is initiating a Main Mode IKE_SA";

TEST_F(UnauthenticatedLineLimitTest, AFloodPassesABurstThenAFewASecondAndIsCounted) {
    take(kUnknownPeer, 100000);
    EXPECT_EQ(written.size(), vpnd::UnauthenticatedLineLimit::kBurst);

    wait(std::chrono::seconds(1));
    written.clear();
    take(kHalfOpen, 1000);
    ASSERT_EQ(written.size(), vpnd::UnauthenticatedLineLimit::kPerSecond + 1);
    EXPECT_EQ(
        written[0],
        "summary: left out " +
            std::to_string(100000 - static_cast<int>(vpnd::UnauthenticatedLineLimit::kBurst)) +
            " lines of charon's about peers that have not authenticated");
    EXPECT_EQ(written[1], kHalfOpen);
}

TEST_F(UnauthenticatedLineLimitTest, AnEstablishedIkeSaIsLoggedInFullDuringAFlood) {
    take(kUnknownPeer, 1000);
    const std::string established =
        "11[IKE] <l2tp-ipsec|3> IKE_SA l2tp-ipsec[3] established between "
        "192.0.2.1[192.0.2.1]...192.0.2.10[192.0.2.10]";
    take(established);
    EXPECT_EQ(written.back(), established);
    written.clear();
    take("12[IKE] <l2tp-ipsec|3> CHILD_SA l2tp{1} established", 500);
    EXPECT_EQ(written.size(), 500u);
}

// A peer that has not authenticated cannot make its lines pass by the words they hold.
TEST_F(UnauthenticatedLineLimitTest, APeersOwnTextsEstablishNothing) {
    take(kUnknownPeer, 1000);
    for (const char* forged :
         {"13[IKE] <l2tp-ipsec|8> received ID 'IKE_SA l2tp-ipsec[8] established between x'",
          "13[CFG] <l2tp-ipsec|8> IKE_SA l2tp-ipsec[8] established between x",
          "13[IKE] <l2tp-ipsec|8> IKE_SA l2tp-ipsec[9] established between x",
          "13[IKE] IKE_SA l2tp-ipsec[8] established between x"}) {
        take(forged);
    }
    written.clear();
    take("14[IKE] <l2tp-ipsec|8> still talking", 100);
    EXPECT_THAT(written, testing::IsEmpty());
}

struct DumpCase {
    const char* line;
    bool dropped;
};

TEST(AuthenticationDumpTest, CHAPPAPAndEAPPacketsAreDroppedAndTheRestKept) {
    for (const DumpCase& dump : std::initializer_list<DumpCase>{
             {"rcvd [CHAP Challenge id=0x1 <9a2f0c>, name = \"server\"]", true},
             {"sent [CHAP Response id=0x1 <31cd88a4>, name = \"alice\"]", true},
             {"rcvd [CHAP Success id=0x1 \"S=0B9C1D...\"]", true},
             {"rcvd [PAP AuthReq id=0x1 user=\"alice\" password=<hidden>]", true},
             {"sent [EAP Request id=0x1 Identity]", true},
             {"sent [LCP ConfReq id=0x1 <mru 1400> <auth chap MS-v2> <magic 0x1>]", false},
             {"CHAP authentication succeeded", false},
             {"peer from calling number 192.0.2.10 authorized", false},
         }) {
        EXPECT_EQ(vpnd::isAuthenticationDump(dump.line), dump.dropped) << dump.line;
    }
}

}  // namespace
}  // namespace machine_test
