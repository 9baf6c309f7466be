// The administrator lines of a start and a stop, and what the kill may be given.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileManager.h"
#include "tests/support/ControllerHarness.h"

namespace {

using exec::RecordingAuthorization;
using testing::ElementsAre;
using testing::IsEmpty;

constexpr const char* kQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";

// Answers the administrator daemon query with `listing`; every other line writes nothing.
RecordingAuthorization::Responder answeringQueryWith(std::string listing) {
    return [listing](const RecordingAuthorization::Invocation& run) {
        const bool query = run.arguments.size() == 2 && run.arguments[1] == kQuery;
        return RecordingAuthorization::Reply{exec::errAuthorizationSuccess, query ? listing : ""};
    };
}

class ServerControlLines : public testing::Test {
  protected:
    ServerControlLines() : harness(authorization) {
        harness.createAuthorization();
        // These run on the host: its real daemon log must not exist, or the start would differ.
        EXPECT_FALSE(foundation::fileExistsAtPath("/var/log/ppp/vpnd.log"));
    }

    std::string resource(const std::string& name) const {
        return "'" + harness.bundle.resourcePath() + "/" + name + "'";
    }

    RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
    const std::vector<std::string>& logged = harness.logged;
};

TEST_F(ServerControlLines, StartTouchesTheLogThenInstallsTheItemAndLaunchesTheDaemon) {
    harness.controller.startServer();

    EXPECT_THAT(
        authorization.shellLines(),
        ElementsAre("/usr/bin/touch /var/log/ppp/vpnd.log", "/bin/mkdir /Library/StartupItems/VPN",
                    "/bin/cp -f " + resource("startupScript") + " /Library/StartupItems/VPN/VPN",
                    "/usr/sbin/chown root:wheel /Library/StartupItems/VPN/VPN",
                    "/bin/chmod 755 /Library/StartupItems/VPN/VPN",
                    "/bin/cp -f " + resource("StartupParameters.plist") +
                        " /Library/StartupItems/VPN/StartupParameters.plist",
                    "/usr/sbin/vpnd &"));
    for (const auto& run : authorization.invocations()) {
        EXPECT_EQ(run.tool, "/bin/sh");
        EXPECT_EQ(run.authorization, harness.controller.myAuthorizationRef);
    }
}

TEST_F(ServerControlLines, ResourcePathWithAQuoteStaysOneWord) {
    testsupport::TemporaryFolder folder;
    testsupport::ControllerHarness quoted(authorization, folder / "it's here.app/Contents");
    quoted.createAuthorization();

    quoted.controller.saveStartupItem();

    const std::string resources = "'" + folder.path() + "/it'\\''s here.app/Contents/Resources";
    EXPECT_EQ(authorization.shellLines().at(1),
              "/bin/cp -f " + resources + "/startupScript' /Library/StartupItems/VPN/VPN");
}

struct KillCase {
    const char* name;
    std::string listing;   // what the administrator query answers
    std::string killLine;  // empty: no kill line runs
    bool reportsDropped;
};

void PrintTo(const KillCase& kill, std::ostream* out) { *out << kill.name; }

class KillLine : public ServerControlLines, public testing::WithParamInterface<KillCase> {};

TEST_P(KillLine, OnlyProcessIdsReachTheShell) {
    const KillCase& kill = GetParam();
    // Every listed id stands for a daemon here; which ones are is the next test's matter.
    harness.isDaemonProcess = [](std::string_view) { return true; };
    std::optional<std::vector<std::string>> loggedWhenTheKillRan;
    authorization.setResponder(
        [this, answer = answeringQueryWith(kill.listing), &loggedWhenTheKillRan](const auto& run) {
            if (run.arguments.back() != kQuery) loggedWhenTheKillRan = logged;
            return answer(run);
        });

    const int result = harness.controller.killVPND();

    std::vector<std::string> expectedLines{kQuery};
    if (!kill.killLine.empty()) expectedLines.push_back(kill.killLine);
    EXPECT_EQ(authorization.shellLines(), expectedLines);
    EXPECT_EQ(result, kill.killLine.empty() ? 1 : 0);

    std::vector<std::string> expectedLog;
    if (kill.reportsDropped) {
        EXPECT_FALSE(logged.empty());
        if (!logged.empty()) {
            EXPECT_THAT(logged.front(), testing::HasSubstr("not process ids"));
            expectedLog.push_back(logged.front());
        }
    }
    if (!kill.killLine.empty()) expectedLog.push_back(kill.killLine);
    EXPECT_EQ(logged, expectedLog);
    if (!kill.killLine.empty()) {
        EXPECT_EQ(loggedWhenTheKillRan, expectedLog) << "the kill line is logged before it runs";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Listings, KillLine,
    testing::Values(
        KillCase{"OneDaemon", "512\n", "kill -9  512\n", false},
        KillCase{"SeveralDaemons", "512\n4711\n", "kill -9  512 4711\n", false},
        KillCase{"NothingFound", "", "", false}, KillCase{"LoneLineFeed", "\n", "", true},
        KillCase{"CommandSubstitution", "$(reboot)\n", "", true},
        KillCase{"InjectedCommandAfterAnId", "512\n; rm -rf /\n77\n", "kill -9  512 77\n", true},
        KillCase{"ProcessGroupZero", "0\n512\n", "kill -9  512\n", true},
        KillCase{"LeadingZero", "0512\n", "", true}, KillCase{"BlankInside", "512 77\n", "", true},
        KillCase{"TooLong", "12345678901\n", "", true},
        KillCase{"LastLineWithoutLineFeed", "512\n77", "kill -9  512 77\n", false}),
    [](const testing::TestParamInfo<KillCase>& info) { return info.param.name; });

// Any user can name a process vpnd: only the daemon's own ids are killed, and the others are
// named in the log.
TEST_F(ServerControlLines, TheKillSparesListedProcessesThatAreNotTheDaemon) {
    authorization.setResponder(answeringQueryWith("512\n4711\n77\n"));
    harness.isDaemonProcess = [](std::string_view id) { return id == "4711"; };

    EXPECT_EQ(harness.controller.killVPND(), 0);

    EXPECT_THAT(authorization.shellLines(), ElementsAre(kQuery, "kill -9  4711\n"));
    EXPECT_THAT(logged, ElementsAre(testing::HasSubstr("Left alone process(es) 512 77,"),
                                    "kill -9  4711\n"));
}

TEST_F(ServerControlLines, NoKillRunsWhenNoListedProcessIsTheDaemon) {
    authorization.setResponder(answeringQueryWith("512\n"));
    harness.isDaemonProcess = [](std::string_view) { return false; };

    EXPECT_EQ(harness.controller.killVPND(), 1);

    EXPECT_THAT(authorization.shellLines(), ElementsAre(kQuery));
}

TEST(ServerControlRefused, KillRunsAndLogsNothingWhenTheRightIsRefused) {
    exec::RefusingAuthorization refusing;
    testsupport::ControllerHarness harness(refusing);
    harness.createAuthorization();

    EXPECT_EQ(harness.controller.killVPND(), 1);
    EXPECT_EQ(refusing.attempts(), 1);
    EXPECT_THAT(harness.logged, IsEmpty());
}

}  // namespace
