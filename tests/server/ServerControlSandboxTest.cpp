// Starting and stopping for real inside a freshly booted sandbox machine, with the real daemon.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "exec/ShellRunners.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ListedProcess.h"
#include "tests/support/RunningForReal.h"
#include "tests/support/SandboxMachine.h"

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr const char* kItemScript = "/Library/StartupItems/VPN/VPN";
constexpr const char* kItemParameters = "/Library/StartupItems/VPN/StartupParameters.plist";
constexpr const char* kDaemonLog = "/var/log/ppp/vpnd.log";
constexpr const char* kQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";

class ServerControlInSandbox : public testing::Test {
  protected:
    ServerControlInSandbox() : harness(authorization, QUILLON_BUNDLE_CONTENTS) {
        authorization.setResponder(testsupport::runningForReal());
        harness.createAuthorization();
    }

    void SetUp() override { ASSERT_TRUE(testsupport::insideSandboxMachine()); }

    ~ServerControlInSandbox() override {
        // Leave no daemon behind for the machine's shutdown to find.
        if (testsupport::insideSandboxMachine()) exec::runShellLineAsUser("pkill -x vpnd");
    }

    void fillValidForm() { harness.fill(testsupport::validSettingsForm()); }

    void expectLook(bool running) {
        EXPECT_EQ(harness.layout.statusText.stringValue(), running ? "Started" : "Stopped");
        EXPECT_EQ(harness.layout.onStatus.imageName(), running ? "green.png" : "red.png");
        EXPECT_EQ(harness.layout.onSwitch.imageName(), running ? "onswitch.png" : "offswitch.png");
        for (const auto& [name, field] : harness.lockableFields()) {
            EXPECT_EQ(field->isEnabled(), !running) << name;
        }
    }

    exec::RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
    VPN_VantorelAppDelegate& controller = harness.controller;
    std::vector<std::string>& logged = harness.logged;
};

struct stat statusOf(const char* path) {
    struct stat status {};
    EXPECT_EQ(::stat(path, &status), 0) << path;
    return status;
}

TEST_F(ServerControlInSandbox, StopRunsItsLinesInOrderAndRemovesTheLogOnceTheDaemonIsGone) {
    // Nothing runs for real: the query answers a daemon that the re-check then no longer finds.
    harness.isDaemonProcess = [](std::string_view) { return true; };
    authorization.setResponder([&](const exec::RecordingAuthorization::Invocation& run) {
        return exec::RecordingAuthorization::Reply{exec::errAuthorizationSuccess,
                                                   run.arguments.back() == kQuery ? "512\n" : ""};
    });

    controller.stopServer();

    EXPECT_THAT(authorization.shellLines(),
                testing::ElementsAre("rm -Rf /Library/StartupItems/VPN", kQuery, "kill -9  512\n",
                                     "/bin/rm -f /var/log/ppp/vpnd.log"));
    EXPECT_THAT(logged, testing::ElementsAre("kill -9  512\n"));
    EXPECT_THAT(harness.alerts.shown(), IsEmpty());
}

TEST_F(ServerControlInSandbox, StartRunsTheDaemonAndStopRemovesEverything) {
    fillValidForm();
    // Off, so that only a stop that puts it back passes (the machine's network is its own).
    std::ofstream("/proc/sys/net/ipv4/ip_forward") << "0\n";

    controller.startupItem(nullptr);

    EXPECT_TRUE(controller.checkVPND());
    expectLook(true);
    const struct stat script = statusOf(kItemScript);
    EXPECT_EQ(script.st_uid, 0u);
    EXPECT_EQ(script.st_gid, 0u);
    EXPECT_EQ(script.st_mode & 07777, 0755u);
    EXPECT_TRUE(foundation::fileExistsAtPath(kItemParameters));
    EXPECT_TRUE(foundation::fileExistsAtPath(kDaemonLog));
    EXPECT_THAT(authorization.shellLines(), Contains("/usr/bin/touch /var/log/ppp/vpnd.log"));

    controller.startupItem(nullptr);

    EXPECT_FALSE(controller.checkVPND());
    expectLook(false);
    EXPECT_FALSE(foundation::fileExistsAtPath("/Library/StartupItems/VPN"));
    EXPECT_FALSE(foundation::fileExistsAtPath(kDaemonLog));
    EXPECT_THAT(harness.alerts.shown(), IsEmpty());
    EXPECT_THAT(logged, Contains(HasSubstr("kill -9  ")));
    // The kill -9 leaves nothing of the server's: forwarding as it was, no filter, no runtime
    // folder with its secret.
    EXPECT_EQ(foundation::contentsOfFile("/proc/sys/net/ipv4/ip_forward"), "0\n");
    EXPECT_EQ(exec::runShellLineAsUser("nft list table inet vpnd >/dev/null 2>&1 || "
                                       "echo absent"),
              "absent\n");
    EXPECT_FALSE(foundation::fileExistsAtPath("/var/run/vpnd"));
}

TEST_F(ServerControlInSandbox, StopEndsEveryDaemonTheQueryFinds) {
    fillValidForm();
    controller.startupItem(nullptr);
    ASSERT_TRUE(controller.checkVPND());
    // A second daemon, as one started by other means would be.
    const testsupport::ListedProcess second = testsupport::ListedProcess::heldDaemon();
    ASSERT_TRUE(second.started());
    ASSERT_EQ(std::ranges::count(exec::runShellLineAsUser(kQuery).value_or(""), '\n'), 2);
    logged.clear();

    controller.startupItem(nullptr);

    EXPECT_THAT(harness.alerts.shown(), IsEmpty());
    EXPECT_FALSE(controller.checkVPND());
    expectLook(false);
    EXPECT_THAT(logged, Contains(testing::MatchesRegex("kill -9  [0-9]+ [0-9]+\n")));
}

TEST_F(ServerControlInSandbox, TheDaemonTakesTheAccountOfAUserNameWithABlankAndAQuote) {
    fillValidForm();
    harness.layout.userName.setStringValue("road \"warrior\" o'neil");

    controller.startupItem(nullptr);

    EXPECT_TRUE(controller.checkVPND());
    EXPECT_THAT(foundation::contentsOfFile(kDaemonLog).value_or(""),
                HasSubstr("VPN account: road \"warrior\" o'neil\n"));
}

TEST_F(ServerControlInSandbox, StartKeepsAnExistingLogAndOverwritesAnExistingItem) {
    fillValidForm();
    std::ofstream(kDaemonLog) << "earlier run\n";
    ASSERT_EQ(::mkdir("/Library/StartupItems/VPN", 0700), 0);
    std::ofstream(kItemScript) << "stale\n";

    controller.startupItem(nullptr);

    EXPECT_TRUE(controller.checkVPND());
    EXPECT_THAT(authorization.shellLines(), Not(Contains(HasSubstr("/usr/bin/touch"))));
    EXPECT_THAT(foundation::contentsOfFile(kDaemonLog).value_or(""), HasSubstr("earlier run\n"));
    EXPECT_EQ(foundation::contentsOfFile(kItemScript),
              foundation::contentsOfFile(harness.bundle.pathForResource("startupScript")));
    EXPECT_EQ(statusOf(kItemScript).st_mode & 07777, 0755u);
}

TEST_F(ServerControlInSandbox, InvalidFormShowsTheAlertAndOnlyRefreshes) {
    controller.startupItem(nullptr);

    ASSERT_EQ(harness.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.alerts.shown()[0].title, "Settings Incomplete");
    EXPECT_THAT(authorization.invocations(), IsEmpty());
    EXPECT_FALSE(controller.checkVPND());
    expectLook(false);
}

TEST_F(ServerControlInSandbox, DaemonThatSurvivesTheKillKeepsItsLogAndShowsStarted) {
    fillValidForm();
    controller.startupItem(nullptr);
    ASSERT_TRUE(controller.checkVPND());
    authorization.setResponder(testsupport::runningForReal(
        [](const std::string& line) { return line.rfind("kill", 0) != 0; }));

    controller.startupItem(nullptr);

    ASSERT_EQ(harness.alerts.shown().size(), 1u);
    EXPECT_EQ(harness.alerts.shown()[0].title, "ERROR");
    EXPECT_EQ(harness.alerts.shown()[0].message, "Could not stop process.");
    EXPECT_EQ(harness.alerts.shown()[0].defaultButton, "Ok");
    EXPECT_FALSE(foundation::fileExistsAtPath("/Library/StartupItems/VPN"));
    EXPECT_TRUE(foundation::fileExistsAtPath(kDaemonLog));
    expectLook(true);
}

TEST_F(ServerControlInSandbox, ADaemonThatEndsJustAfterTheKillLineReturnsCountsAsStopped) {
    fillValidForm();
    controller.startupItem(nullptr);
    ASSERT_TRUE(controller.checkVPND());
    // The kill reaches the daemon a moment after its line has returned, as on a loaded machine
    // where the killed daemon has yet to run its exit and be reaped.
    authorization.setResponder([](const exec::RecordingAuthorization::Invocation& run) {
        std::string line = run.arguments.back();
        if (line.starts_with("kill -9")) {
            line = "(sleep 0.3; " + line.substr(0, line.size() - 1) + ") >/dev/null 2>&1 &";
        }
        return exec::RecordingAuthorization::Reply{exec::errAuthorizationSuccess,
                                                   exec::runShellLineAsUser(line).value_or("")};
    });

    controller.startupItem(nullptr);

    EXPECT_THAT(harness.alerts.shown(), IsEmpty());
    EXPECT_FALSE(foundation::fileExistsAtPath(kDaemonLog));
    expectLook(false);
}

TEST_F(ServerControlInSandbox, AdministratorQueryFindingNothingLeavesTheDecisionToTheRecheck) {
    fillValidForm();
    controller.startupItem(nullptr);
    ASSERT_TRUE(controller.checkVPND());
    authorization.setResponder(
        testsupport::runningForReal([&](const std::string& line) { return line != kQuery; }));
    logged.clear();
    const std::size_t before = authorization.invocations().size();

    EXPECT_EQ(controller.killVPND(), 1);

    EXPECT_EQ(authorization.invocations().size(), before + 1);
    EXPECT_THAT(logged, IsEmpty());
    EXPECT_TRUE(controller.checkVPND());
}

}  // namespace
