// Who is connected: the records of pppd's hooks and the session lines the daemon logs for them.
#include "machine/vpnd/SessionLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "exec/ShellQuote.h"
#include "machine/vpnd/LiveSessions.h"
#include "tests/support/TemporaryFolder.h"

namespace machine_test {
namespace {

struct RecordCase {
    const char* record;
    std::optional<std::string> line;
};

class SessionRecordTest : public testing::TestWithParam<RecordCase> {};

TEST_P(SessionRecordTest, GivesTheLineOfARecordAndNoneForAnythingElse) {
    EXPECT_EQ(vpnd::sessionLine(GetParam().record), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SessionRecordTest,
    testing::Values(
        RecordCase{"up L2TP ppp0 192.0.2.10 10.0.0.20 616c696365",
                   "session up: interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.0.20 "
                   "account=\"alice\""},
        RecordCase{"down PPTP ppp3 unknown 10.1 -",
                   "session down: interface=ppp3 service=PPTP client=unknown address=10.0.0.1 "
                   "account=\"\""},
        // Quote, backslash, line feed, DEL and UTF-8.
        RecordCase{"up L2TP ppp1 192.0.2.1 10.0.0.21 61225c630a7fc3bc",
                   "session up: interface=ppp1 service=L2TP client=192.0.2.1 address=10.0.0.21 "
                   "account=\"a\\\"\\\\c\\012\\177\xc3\xbc\""},
        RecordCase{"up L2TP ppp0 192.0.2.10 10.0.0.20", std::nullopt},
        RecordCase{"gone L2TP ppp0 192.0.2.10 10.0.0.20 61", std::nullopt},
        RecordCase{"up IKE ppp0 192.0.2.10 10.0.0.20 61", std::nullopt},
        RecordCase{"up L2TP ppp0;rm 192.0.2.10 10.0.0.20 61", std::nullopt},
        RecordCase{"up L2TP ppp0 192.0.2.x 10.0.0.20 61", std::nullopt},
        RecordCase{"up L2TP ppp0 192.0.2.10 10.0.0.20 6", std::nullopt},
        RecordCase{"up L2TP ppp0 192.0.2.10 10.0.0.20 zz", std::nullopt}));

// The generated hook, run as pppd runs it, writes the record the daemon turns into its line,
// for any account name: one that looks like shell or like a second record stays one account, and
// one with a repeated 16-byte run keeps every byte (od would print such a run as "*").
class SessionHookTest : public testing::TestWithParam<std::string> {};

TEST_P(SessionHookTest, TheHookPppdRunsWritesTheRecordOfTheSession) {
    testsupport::TemporaryFolder folder;
    const vpnd::RuntimeLayout layout{folder.path()};
    const std::string hook = folder / "ip-up";
    std::ofstream(hook) << vpnd::sessionHookScript(layout, "up", "PPTP");
    const std::string& account = GetParam();
    ASSERT_EQ(::setenv("PEERNAME", account.c_str(), 1), 0);
    const std::string command =
        "sh " + exec::shellQuote(hook) + " ppp2 /dev/pts/3 115200 10.0.0.20 10.0.0.26 198.51.100.7";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ::unsetenv("PEERNAME");
    std::ifstream written(layout.sessions());
    std::stringstream record;
    record << written.rdbuf();
    EXPECT_EQ(vpnd::sessionLine(record.str()),
              "session up: interface=ppp2 service=PPTP client=198.51.100.7 address=10.0.0.26 "
              "account=" +
                  vpnd::quotedAccount(account));
}

INSTANTIATE_TEST_SUITE_P(Accounts, SessionHookTest,
                         testing::Values("bob \"$(id)\"\nup L2TP ppp9 1.2.3.4 5.6.7.8 61",
                                         std::string(48, 'a') + "-road-warrior"),
                         [](const auto& info) {
                             return info.index == 0 ? "ShellAndASecondRecord" : "ARepeatedRun";
                         });

// The sessions still up when the server stops, each closed by its "session down" line, kept for
// the guardian of a killed daemon as well.
TEST(LiveSessionsTest, TheSessionsUpAreThoseWithoutTheirDownAndAreKeptForTheGuardian) {
    const std::string fields[] = {
        "interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.8.16 account=\"alice\"",
        "interface=ppp1 service=PPTP client=192.0.2.11 address=10.0.8.11 account=\"bob x\"",
        "interface=ppp2 service=L2TP client=unknown address=10.0.8.17 account=\"\"",
    };
    vpnd::LiveSessions live;
    for (const std::string& session : fields) live.note("session up: " + session);
    live.note("session down: " + fields[1]);
    live.note("running");
    // A link's interface is taken again by a later session: that one is the live one.
    live.note("session up: " + fields[0] + " again");

    const std::vector<std::string> expected{"session down: " + fields[0] + " again",
                                            "session down: " + fields[2]};
    EXPECT_EQ(live.downLines(), expected);
    const testsupport::TemporaryFolder folder;
    live.keepIn(folder / "sessions.live");
    EXPECT_EQ(vpnd::LiveSessions::keptIn(folder / "sessions.live"), expected);
    EXPECT_TRUE(vpnd::LiveSessions::keptIn(folder / "missing").empty());
}

}  // namespace
}  // namespace machine_test
