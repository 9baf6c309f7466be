// The status display of the window follows the machine's real process list (the daemon, held at
// its first instruction) and the real DNS add-on folder. Runs inside a sandbox machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>

#include "app/controller/DaemonQuery.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ListedProcess.h"
#include "tests/support/SandboxMachine.h"
#include "tests/support/ScopedEnvironmentVariable.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDnsAddOn = "/usr/local/vpndns";

enum class DaemonState { Running, Stopped };
// The numeric order matters: caseName() uses these values as indexes into its array of names.
enum class DnsAddOn { Folder, PlainFile, Absent };

struct ExpectedDisplay {
    std::string switchPicture;
    std::string statusPicture;
    std::string statusText;
    bool fieldsEnabled;
};

ExpectedDisplay expectedFor(DaemonState state) {
    if (state == DaemonState::Running) return {"onswitch.png", "green.png", "Started", false};
    return {"offswitch.png", "red.png", "Stopped", true};
}

void installDnsAddOn(DnsAddOn kind) {
    // Clears whatever an earlier case left, folder or plain file; an absent path is no error here.
    // Absent needs nothing more.
    fs::remove_all(kDnsAddOn);
    if (kind == DnsAddOn::Folder) fs::create_directories(kDnsAddOn);
    if (kind == DnsAddOn::PlainFile) std::ofstream(kDnsAddOn) << "not a folder\n";
}

class StatusDisplay : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(testsupport::insideSandboxMachine()); }
    void TearDown() override { fs::remove_all(kDnsAddOn); }

    void expectDisplay(const ExpectedDisplay& expected) const {
        EXPECT_EQ(layout.onSwitch.imageName(), expected.switchPicture);
        EXPECT_EQ(layout.onStatus.imageName(), expected.statusPicture);
        EXPECT_EQ(layout.statusText.stringValue(), expected.statusText);
        for (const auto& [name, field] : harness.lockableFields()) {
            EXPECT_EQ(field->isEnabled(), expected.fieldsEnabled) << name;
        }
    }

    // Declared before the harness, which is built from it; the references further down bind into
    // the harness and so must follow it.
    exec::RecordingAuthorization authorization;
    testsupport::ControllerHarness harness{authorization};
    const fs::path scratch = harness.scratch.path();
    const toolkit::HeadlessWindowLayout& layout = harness.layout;
    VPN_VantorelAppDelegate& controller = harness.controller;
};

class StatusDisplayForState
    : public StatusDisplay,
      public testing::WithParamInterface<std::tuple<DaemonState, DnsAddOn>> {};

TEST_P(StatusDisplayForState, ShowsTheDaemonStateAndTheDnsAddOn) {
    const auto [state, addOn] = GetParam();
    installDnsAddOn(addOn);
    std::optional<testsupport::ListedProcess> daemon;
    if (state == DaemonState::Running) {
        daemon.emplace(testsupport::ListedProcess::heldDaemon());
        ASSERT_TRUE(daemon->started());
    }

    controller.setState();

    expectDisplay(expectedFor(state));
    EXPECT_EQ(layout.useWABButton.state(),
              addOn == DnsAddOn::Absent ? toolkit::NSOffState : toolkit::NSOnState);
    EXPECT_TRUE(authorization.invocations().empty()) << "the state is read without privileges";
}

std::string caseName(const testing::TestParamInfo<StatusDisplayForState::ParamType>& info) {
    const auto [state, addOn] = info.param;
    const char* addOnNames[] = {"AddOnFolder", "AddOnPlainFile", "NoAddOn"};
    // Running with PlainFile, index 1, gives "RunningAddOnPlainFile". The six combinations must
    // give distinct names.
    return std::string(state == DaemonState::Running ? "Running" : "Stopped") +
           addOnNames[static_cast<int>(addOn)];
}

INSTANTIATE_TEST_SUITE_P(
    DaemonAndAddOn, StatusDisplayForState,
    testing::Combine(testing::Values(DaemonState::Running, DaemonState::Stopped),
                     testing::Values(DnsAddOn::Folder, DnsAddOn::PlainFile, DnsAddOn::Absent)),
    caseName);

TEST_F(StatusDisplay, FollowsTheDaemonAsItStartsAndStops) {
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Stopped));

    testsupport::ListedProcess daemon = testsupport::ListedProcess::heldDaemon();
    ASSERT_TRUE(daemon.started());
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Running));

    daemon.stop();
    controller.setState();
    expectDisplay(expectedFor(DaemonState::Stopped));
}

// A query that gives no output: its last stage writes a byte that is no UTF-8, so the user's
// runner answers with nothing. That is not the empty string, so the daemon counts as running.
TEST_F(StatusDisplay, NoOutputOfTheQueryShowsTheDaemonRunning) {
    const fs::path fakeCut = scratch / "cut";
    // The script first drains its input, so that the earlier stages can finish writing, and then
    // prints the byte 0xFF and a line feed.
    std::ofstream(fakeCut) << "#!/bin/sh\ncat >/dev/null\nprintf '\\377\\n'\n";
    fs::permissions(fakeCut, fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    // The scratch folder goes first so that the fake cut is found before the real one, while the
    // other tools still resolve through the old PATH. The new value is built before the variable
    // is replaced.
    const testsupport::ScopedEnvironmentVariable cutFirst(
        "PATH", scratch.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));
    // Secures the premise: without this, a query that did give output could lead to the same look
    // for another reason.
    ASSERT_EQ(controller.runAsUser(kDaemonQuery), std::nullopt);

    controller.setState();

    expectDisplay(expectedFor(DaemonState::Running));
}

}  // namespace
