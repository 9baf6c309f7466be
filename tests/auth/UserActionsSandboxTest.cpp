// The window's actions through the real polkitd, pkexec and PAM of a fresh machine, as an
// administrator of it: for each answer to the administrator dialog, how often it shows, which
// administrator lines run, what the user is told and what the log says.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/polkit-agent/ProcessAgent.h"
#include "exec/ShellRunners.h"
#include "exec/auth/DirectAuthorization.h"
#include "exec/auth/PolkitAuthorization.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "tests/auth/AsMachineUser.h"
#include "tests/auth/ScriptedPrompt.h"
#include "tests/support/Command.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/SandboxMachine.h"

namespace authtest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const MachineUser kAdministrator{"ada", "Ada pass 1"};
constexpr const char* kUsersPlist = "/etc/ppp/users.plist";
constexpr const char* kChapSecrets = "/etc/ppp/chap-secrets";
constexpr const char* kConfig =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";
constexpr const char* kStartupItem = "/Library/StartupItems/VPN";
constexpr const char* kDaemonLog = "/var/log/ppp/vpnd.log";
constexpr const char* kAddOn = "/usr/local/vpndns";
constexpr const char* kZoneFile = "/usr/local/vpndns/var/named/db.home.";

bool processExists(const std::string& pid) {
    const auto state = foundation::contentsOfFile("/proc/" + pid + "/stat");
    return state && state->find(") Z ") == std::string::npos;
}

bool daemonRuns() { return testsupport::runCommand("pgrep -x vpnd >/dev/null").exitStatus == 0; }

// The authorization of the application, watched: each line with the status of its run, and,
// before a chosen line, the right taken away, as when its helper is killed from outside.
class WatchedAuthorization final : public exec::AuthorizationServices {
  public:
    explicit WatchedAuthorization(exec::AuthorizationServices& inner) : inner_(inner) {}

    exec::OSStatus create(exec::AuthorizationRef* authorization) override {
        return inner_.create(authorization);
    }
    exec::OSStatus executeWithPrivileges(exec::AuthorizationRef authorization,
                                         const char* pathToTool, exec::AuthorizationFlags options,
                                         char* const* arguments, std::FILE** pipe) override {
        if (++lines == loseTheRightBeforeLine) loseTheRight(authorization);
        const exec::OSStatus status =
            inner_.executeWithPrivileges(authorization, pathToTool, options, arguments, pipe);
        if (status == exec::errAuthorizationSuccess) ++linesRun;
        return status;
    }
    exec::OSStatus free(exec::AuthorizationRef authorization,
                        exec::AuthorizationFlags flags) override {
        return inner_.free(authorization, flags);
    }

    int loseTheRightBeforeLine = 0;  // 1 for the first line; 0 keeps the right
    int lines = 0;
    int linesRun = 0;
    // False when the helper was gone before it was killed (its kill line asked again), or
    // outlived the kill.
    bool rightTakenAway = false;

  private:
    // The shell's parent is the helper that holds the right. It is killed a moment after the
    // line has ended, once it has handed the line's output over: killed before that, the run
    // would fail as one whose helper vanished, and ask again.
    void loseTheRight(exec::AuthorizationRef authorization) {
        exec::OSStatus status = 0;
        const std::string helper =
            exec::runShellLineWithPrivileges(
                inner_, authorization,
                "printf %s $PPID; (sleep 1; kill -9 $PPID) </dev/null >/dev/null 2>&1 &", status)
                .value_or("");
        if (status != exec::errAuthorizationSuccess || helper.empty()) return;
        for (int tenths = 0; tenths < 100 && processExists(helper); ++tenths) ::usleep(100'000);
        rightTakenAway = !processExists(helper);
    }

    exec::AuthorizationServices& inner_;
};

enum class Answer { CancelAtTheFirstLine, CancelAtALaterLine, Refuse, Grant };

const char* answerName(Answer answer) {
    switch (answer) {
        case Answer::CancelAtTheFirstLine:
            return "cancel at the first line";
        case Answer::CancelAtALaterLine:
            return "cancel at a later line";
        case Answer::Refuse:
            return "refuse";
        case Answer::Grant:
            return "grant";
    }
    return "";
}

// What one row expects: the dialogs shown, the action's administrator lines that ran, the
// system's state afterwards (one letter per file or process of the action), the alert (empty for
// none) and a piece of the log.
struct Row {
    Answer answer;
    int dialogs;
    int linesRun;
    std::string state;
    std::string alert;
    std::string logged;
};

struct ActionCase {
    const char* name;
    // Puts the machine as the action needs it; runs as root.
    std::function<void()> prepare;
    // Sends the action through the controller, as the window does.
    std::function<void(testsupport::ControllerHarness&)> send;
    // The line before which a later line's dialog is made to show.
    int laterLine;
    std::function<std::string()> state;
    std::vector<Row> rows;
};

std::string present(const char* path) { return std::filesystem::exists(path) ? "1" : "0"; }

void removeEverything() {
    testsupport::runCommand("pkill -x vpnd; while pgrep -x vpnd >/dev/null; do sleep 0.05; done");
    for (const char* path : {kUsersPlist, kChapSecrets, kConfig, kStartupItem, kDaemonLog, kAddOn})
        std::filesystem::remove_all(path);
}

// The server started by root, as a start from the window leaves it.
void startTheServerAsRoot() {
    removeEverything();
    exec::DirectAuthorization direct;
    testsupport::ControllerHarness root(direct, QUILLON_BUNDLE_CONTENTS);
    root.createAuthorization();
    root.fill(testsupport::validSettingsForm());
    root.controller.startupItem(nullptr);
    // Up and serving, so that nothing of its start is still under way when the row begins.
    testsupport::runCommand("for tenth in $(seq 300); do grep -qE ' running$|cannot start' " +
                            std::string(kDaemonLog) + " && break; sleep 0.1; done");
}

const std::string kRefused = ": the administrator's name or password was not accepted.";

std::vector<ActionCase> actionCases() {
    return {
        {"SaveSettings",
         removeEverything,
         [](testsupport::ControllerHarness& app) { app.controller.saveConfig(nullptr); },
         3,
         [] { return present(kUsersPlist) + present(kChapSecrets) + present(kConfig); },
         {{Answer::CancelAtTheFirstLine, 1, 0, "000", "",
           "Save Settings was cancelled at the administrator dialog; no administrator line had "
           "run"},
          {Answer::CancelAtALaterLine, 1, 2, "100", "",
           "Save Settings was cancelled at the administrator dialog; administrator lines already "
           "run: [/bin/cp -f "},
          {Answer::Refuse, 1, 0, "000", "The settings were not installed" + kRefused,
           "Save Settings ended: the administrator's name or password was not accepted (status"},
          {Answer::Grant, 1, 6, "111", "", "Config written successfully"}}},
        {"StartServer",
         removeEverything,
         [](testsupport::ControllerHarness& app) { app.controller.startupItem(nullptr); },
         3,
         [] {
             return present(kUsersPlist) + present(kChapSecrets) + present(kConfig) +
                    present(kStartupItem) + (daemonRuns() ? "1" : "0");
         },
         {{Answer::CancelAtTheFirstLine, 1, 0, "00000", "",
           "Start Server was cancelled at the administrator dialog; no administrator line had "
           "run"},
          {Answer::CancelAtALaterLine, 1, 2, "10000", "",
           "Start Server was cancelled at the administrator dialog; administrator lines already "
           "run: [/bin/cp -f "},
          {Answer::Refuse, 1, 0, "00000", "The server was not started" + kRefused,
           "Start Server ended: the administrator's name or password was not accepted (status"},
          {Answer::Grant, 1, 13, "11111", "", "Config written successfully"}}},
        {"StopServer",
         startTheServerAsRoot,
         [](testsupport::ControllerHarness& app) { app.controller.startupItem(nullptr); },
         2,
         [] { return present(kStartupItem) + (daemonRuns() ? "1" : "0") + present(kDaemonLog); },
         {{Answer::CancelAtTheFirstLine, 1, 0, "111", "",
           "Stop Server was cancelled at the administrator dialog; no administrator line had "
           "run"},
          {Answer::CancelAtALaterLine, 1, 1, "011", "",
           "Stop Server was cancelled at the administrator dialog; administrator lines already "
           "run: [rm -Rf /Library/StartupItems/VPN]"},
          {Answer::Refuse, 1, 0, "111", "The server was not stopped" + kRefused,
           "Stop Server ended: the administrator's name or password was not accepted (status"},
          {Answer::Grant, 1, 4, "000", "", "kill -9  "}}},
        {"InstallDnsAddOn",
         removeEverything,
         [](testsupport::ControllerHarness& app) {
             app.layout.myComputerIP.setStringValue("10.0.8.1");
             app.layout.useWABButton.setState(toolkit::NSOnState);
             app.controller.useWABAction(nullptr);
         },
         3,
         [] {
             const bool records = foundation::contentsOfFile(kZoneFile).value_or("").find(
                                      "ns\t\tA\t10.0.8.1") != std::string::npos;
             return present(kAddOn) + (records ? "1" : "0");
         },
         {{Answer::CancelAtTheFirstLine, 1, 0, "00", "",
           "Install the DNS Add-on was cancelled at the administrator dialog; no administrator "
           "line had run"},
          {Answer::CancelAtALaterLine, 1, 2, "10", "",
           "Install the DNS Add-on was cancelled at the administrator dialog; administrator "
           "lines already run: [/usr/bin/tar -C /usr/local -xjf "},
          {Answer::Refuse, 1, 0, "00", "The DNS add-on was not installed" + kRefused,
           "Install the DNS Add-on ended: the administrator's name or password was not "
           "accepted (status"},
          {Answer::Grant, 1, 5, "11", "", ""}}},
    };
}

const toolkit::AdministratorCredentials kRightPassword{kAdministrator.name,
                                                       kAdministrator.password};

std::deque<std::optional<toolkit::AdministratorCredentials>> answersFor(Answer answer) {
    switch (answer) {
        case Answer::CancelAtTheFirstLine:
        case Answer::CancelAtALaterLine:
            return {std::nullopt};
        case Answer::Refuse:
            return {toolkit::AdministratorCredentials{kAdministrator.name, "no"},
                    toolkit::AdministratorCredentials{kAdministrator.name, "nope"},
                    toolkit::AdministratorCredentials{kAdministrator.name, "still no"}};
        case Answer::Grant:
            return {kRightPassword};
    }
    return {};
}

// One row, in a new process of the administrator: a new reference that holds no right yet.
Observations sendAsTheAdministrator(const ActionCase& action, Answer answer) {
    return runAsMachineUser(kAdministrator.name, [&](Observations& seen, auto&) {
        ScriptedPrompt prompt;
        polkitagent::ProcessAgent agent{prompt, polkitagent::waitUntilReadableWithGlib,
                                        [](const std::string&) {}};
        exec::PolkitAuthorization polkit{agent};
        WatchedAuthorization watched{polkit};
        testsupport::ControllerHarness app(watched, QUILLON_BUNDLE_CONTENTS);
        app.createAuthorization();
        app.fill(testsupport::validSettingsForm());
        if (answer == Answer::CancelAtALaterLine) {
            // The right is held from an earlier action, and lost before the later line.
            prompt.answers = {kRightPassword};
            app.controller.runAsRoot("true");
            prompt.asks = 0;
            watched.lines = 0;
            watched.linesRun = 0;
            watched.loseTheRightBeforeLine = action.laterLine;
        }
        prompt.answers = answersFor(answer);
        action.send(app);
        seen["dialogs"] = std::to_string(prompt.asks);
        if (answer == Answer::CancelAtALaterLine) {
            seen["right-taken-away"] = watched.rightTakenAway ? "yes" : "no";
        }
        seen["lines-run"] = std::to_string(watched.linesRun);
        std::string alerts;
        for (const auto& alert : app.alerts.shown()) alerts += alert.message + "|";
        seen["alerts"] = alerts;
        std::string logged;
        for (const std::string& line : app.logged) logged += line + "\n";
        seen["logged"] = logged;
        seen["form-kept"] = app.form() == testsupport::validSettingsForm() ? "yes" : "no";
        app.controller.applicationWillTerminate(nullptr);
    });
}

class UserActionsInSandbox : public ::testing::TestWithParam<ActionCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        ASSERT_TRUE(addMachineUser(kAdministrator, true));
    }
    void TearDown() override { removeEverything(); }
};

TEST_P(UserActionsInSandbox, EachAnswerAsksOnceAndEndsTheActionAsTheUserChose) {
    const ActionCase& action = GetParam();
    for (const Row& row : action.rows) {
        SCOPED_TRACE(answerName(row.answer));
        action.prepare();
        const std::string stateBefore = action.state();
        const Observations seen = sendAsTheAdministrator(action, row.answer);

        ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
        if (row.answer == Answer::CancelAtALaterLine) {
            ASSERT_EQ(seen.at("right-taken-away"), "yes")
                << "the helper ended by itself before the line that was to lose the right";
        }
        EXPECT_EQ(seen.at("dialogs"), std::to_string(row.dialogs));
        EXPECT_EQ(seen.at("lines-run"), std::to_string(row.linesRun));
        EXPECT_EQ(action.state(), row.state) << "before: " << stateBefore;
        EXPECT_EQ(seen.at("alerts"), row.alert.empty() ? "" : row.alert + "|");
        EXPECT_THAT(seen.at("logged"), HasSubstr(row.logged));
        EXPECT_EQ(seen.at("form-kept"), "yes");
        if (row.answer != Answer::Grant) {
            EXPECT_THAT(seen.at("logged"), Not(HasSubstr("Config written successfully")));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, UserActionsInSandbox, ::testing::ValuesIn(actionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace authtest
