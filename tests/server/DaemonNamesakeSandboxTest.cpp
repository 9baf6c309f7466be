// A process named like the daemon that is not root's /usr/sbin/vpnd, a plain user's above all,
// neither makes the window say "Started" nor is killed by a stop, in the application and in the
// startup item alike. Runs inside a sandbox machine, with the real daemon.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/ShellQuote.h"
#include "exec/ShellRunners.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/AsNobody.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ListedProcess.h"
#include "tests/support/RunningForReal.h"
#include "tests/support/SandboxMachine.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using testing::Contains;
using testing::HasSubstr;

class DaemonNamesake : public testing::TestWithParam<const char*> {
  protected:
    DaemonNamesake() : harness(authorization, QUILLON_BUNDLE_CONTENTS) {
        authorization.setResponder(testsupport::runningForReal());
        harness.createAuthorization();
    }

    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        ASSERT_TRUE(namesake.started());
    }

    ~DaemonNamesake() override {
        if (testsupport::insideSandboxMachine()) exec::runShellLineAsUser("pkill -x -u 0 vpnd");
    }

    // The owner of the namesake: "nobody", or root for one that merely runs another program.
    static std::optional<std::string> owner() {
        return std::string(GetParam()) == "root" ? std::nullopt
                                                 : std::optional<std::string>(GetParam());
    }

    exec::RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
    testsupport::TemporaryFolder folder;
    testsupport::ListedProcess namesake =
        testsupport::ListedProcess::namesake(folder.path(), owner());
};

TEST_P(DaemonNamesake, ShowsStoppedStartsTheServerAndOutlivesItsStop) {
    harness.controller.setState();
    EXPECT_EQ(harness.layout.statusText.stringValue(), "Stopped");

    harness.fill(testsupport::validSettingsForm());
    harness.controller.startupItem(nullptr);
    EXPECT_EQ(harness.layout.statusText.stringValue(), "Started");
    EXPECT_THAT(authorization.shellLines(), Contains("/usr/sbin/vpnd &")) << "the start was taken";

    harness.controller.startupItem(nullptr);
    EXPECT_EQ(harness.layout.statusText.stringValue(), "Stopped");
    EXPECT_THAT(harness.alerts.shown(), testing::IsEmpty());
    EXPECT_TRUE(namesake.alive()) << "the stop killed a process that is not the daemon";
    EXPECT_THAT(harness.logged,
                Contains(HasSubstr("Left alone process(es) " + std::to_string(namesake.pid()))));
}

TEST_P(DaemonNamesake, TheStartupItemTakesItForNoDaemon) {
    const std::string script = exec::shellQuote(harness.bundle.pathForResource("startupScript"));

    EXPECT_EQ(exec::runShellLineAsUser(script + " stop"), "VPN server not running\n");
    EXPECT_TRUE(namesake.alive()) << "the startup item's stop killed it";
    EXPECT_THAT(exec::runShellLineAsUser(script + " start 2>/dev/null"),
                testing::Optional(HasSubstr("Starting VPN server")));
}

// The application runs as the logged-in user, who may not read which program a process of root's
// runs: there the daemon still shows, and the namesake still does not.
TEST_P(DaemonNamesake, AsAPlainUserOnlyTheDaemonShows) {
    const auto runningToNobody = [&] {
        return testsupport::checkAsNobody([&] { return harness.controller.checkVPND(); });
    };
    EXPECT_FALSE(runningToNobody());

    const testsupport::ListedProcess daemon = testsupport::ListedProcess::heldDaemon();
    ASSERT_TRUE(daemon.started());
    EXPECT_TRUE(runningToNobody());
}

INSTANTIATE_TEST_SUITE_P(Owners, DaemonNamesake, testing::Values("nobody", "root"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
