// Who is connected: the records of pppd's hooks and the session lines the daemon logs for them.
#include "machine/vpnd/SessionLines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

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
        // IKEv2: an EAP client's account, and a client of the shared secret, which no account of
        // pppd's (always hexadecimal) can pass for.
        RecordCase{"up IKEv2 ikev2-7 203.0.113.5 10.0.0.28 616c696365",
                   "session up: interface=ikev2-7 service=IKEv2 client=203.0.113.5 "
                   "address=10.0.0.28 account=\"alice\""},
        RecordCase{"down IKEv2 ikev2-8 203.0.113.6 10.0.0.29 psk",
                   "session down: interface=ikev2-8 service=IKEv2 client=203.0.113.6 "
                   "address=10.0.0.29 account=\"shared secret\""},
        RecordCase{"up L2TP ppp0 192.0.2.10 10.0.0.20 psk", std::nullopt},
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

// The hook charon runs for an IKEv2 tunnel, with the environment charon gives it: up and down
// give the records of one session; other verbs (a host-to-host tunnel, IPv6) give none.
TEST(Ikev2SessionHookTest, TheHookCharonRunsWritesTheRecordsOfIkev2Sessions) {
    testsupport::TemporaryFolder folder;
    const vpnd::RuntimeLayout layout{folder.path()};
    const auto recordOf = [&](const std::optional<std::string>& account, const char* verb) {
        const std::string hook = folder / "updown";
        std::ofstream(hook) << vpnd::ikev2UpdownScript(layout, account);
        const std::string command = std::string("PLUTO_VERB=") + verb +
                                    " PLUTO_UNIQUEID=4 PLUTO_PEER=198.51.100.9 "
                                    "PLUTO_PEER_SOURCEIP=10.0.0.30/32 sh " +
                                    exec::shellQuote(hook);
        ::unlink(layout.sessions().c_str());
        EXPECT_EQ(std::system(command.c_str()), 0);
        std::ifstream written(layout.sessions());
        std::stringstream record;
        record << written.rdbuf();
        return record.str();
    };
    const std::string account = "carol \"$(id)\"\nup L2TP ppp9 1.2.3.4 5.6.7.8 61";
    EXPECT_EQ(vpnd::sessionLine(recordOf(account, "up-client")),
              "session up: interface=ikev2-4 service=IKEv2 client=198.51.100.9 address=10.0.0.30 "
              "account=" +
                  vpnd::quotedAccount(account));
    EXPECT_EQ(vpnd::sessionLine(recordOf(std::nullopt, "down-client")),
              "session down: interface=ikev2-4 service=IKEv2 client=198.51.100.9 "
              "address=10.0.0.30 account=\"shared secret\"");
    EXPECT_EQ(recordOf(account, "up-host"), "");
    EXPECT_EQ(recordOf(account, "up-client-v6"), "");
}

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
