// Administrator runs through the real polkitd, pkexec and PAM of a fresh sandbox machine, as users
// created in it: who is asked, how often, what runs as root, and that the right dies with its
// reference or its application. The dialog is a scripted one; the Xvfb test shows the real one.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/polkit-agent/Conversation.h"
#include "app/polkit-agent/ProcessAgent.h"
#include "exec/ShellRunners.h"
#include "exec/auth/PolkitAuthorization.h"
#include "foundation/FileContents.h"
#include "tests/auth/AsMachineUser.h"
#include "tests/auth/ScriptedPrompt.h"
#include "tests/support/SandboxMachine.h"

namespace authtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const MachineUser kAdministrator{"ada", "Ada pass 1"};
const MachineUser kOrdinaryUser{"otto", "Otto pass 2"};
constexpr const char* kMarker = "/var/tmp/ran-as-administrator";

// The pieces of the application's authorization, as the application puts them together, but
// with a scripted dialog. Built in the user's process only.
struct UserSide {
    ScriptedPrompt prompt;
    std::vector<std::string> unavailable;
    polkitagent::ProcessAgent agent{prompt, polkitagent::waitUntilReadableWithGlib,
                                    [this](const std::string& why) { unavailable.push_back(why); }};
    exec::PolkitAuthorization services{agent};

    std::string run(exec::AuthorizationRef reference, const std::string& line,
                    exec::OSStatus& status) {
        return exec::runShellLineWithPrivileges(services, reference, line, status)
            .value_or("<absent>");
    }
};

bool processExists(const std::string& pid) {
    if (pid.empty()) return false;
    const auto state = foundation::contentsOfFile("/proc/" + pid + "/stat");
    // A zombie holds no right: it is only waiting for its parent.
    return state && state->find(") Z ") == std::string::npos;
}

class PolkitInSandbox : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        ASSERT_TRUE(addMachineUser(kAdministrator, true));
        ASSERT_TRUE(addMachineUser(kOrdinaryUser, false));
        std::filesystem::remove(kMarker);
    }
};

TEST_F(PolkitInSandbox, TheFirstRunAsksOnceAndTheHelperServesTheReferenceUntilItIsFreed) {
    const Observations seen = runAsMachineUser(kAdministrator.name, [](Observations& seen, auto&) {
        UserSide user;
        user.prompt.answers = {
            toolkit::AdministratorCredentials{kAdministrator.name, kAdministrator.password}};
        exec::AuthorizationRef reference = nullptr;
        user.services.create(&reference);
        seen["asks-after-create"] = std::to_string(user.prompt.asks);
        exec::OSStatus status = 1;
        // Longer than one 999-byte read, so the pieces must come back joined.
        seen["first"] = user.run(
            reference, "id -u; echo $PPID; head -c 2500 /dev/zero | tr '\\0' x; echo", status);
        seen["first-status"] = std::to_string(status);
        seen["asks-after-first"] = std::to_string(user.prompt.asks);
        seen["filled-in"] = user.prompt.filledIn.empty() ? "" : user.prompt.filledIn.front();
        seen["message"] = user.prompt.messages.empty() ? "" : user.prompt.messages.front();
        // The shell's parent is the process that started it: the helper that holds the right.
        seen["second"] = user.run(reference, "echo $PPID; id -u", status);
        seen["asks-after-second"] = std::to_string(user.prompt.asks);
        seen["helper"] = seen["second"].substr(0, seen["second"].find('\n'));
        // Its argument vector, NUL-separated: pkexec ran the helper with no argument at all.
        std::string command =
            foundation::contentsOfFile("/proc/" + seen["helper"] + "/cmdline").value_or("");
        std::replace(command.begin(), command.end(), '\0', ' ');
        seen["helper-command"] = command;
        user.services.free(reference, exec::kAuthorizationFlagDestroyRights);
        seen["helper-after-free"] = processExists(seen["helper"]) ? "running" : "gone";

        user.prompt.answers = {std::nullopt};
        exec::AuthorizationRef another = nullptr;
        user.services.create(&another);
        user.run(another, "id -u", status);
        seen["asks-for-a-new-reference"] = std::to_string(user.prompt.asks);
        seen["new-reference-status"] = std::to_string(status);
        user.services.free(another, exec::kAuthorizationFlagDestroyRights);
    });

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(seen.at("asks-after-create"), "0");
    EXPECT_EQ(seen.at("first-status"), "0");
    const std::string helper = seen.at("helper");
    EXPECT_EQ(seen.at("first"), "0\n" + helper + "\n" + std::string(2500, 'x') + "\n");
    EXPECT_EQ(seen.at("asks-after-first"), "1");
    EXPECT_EQ(seen.at("filled-in"), kAdministrator.name);
    EXPECT_EQ(seen.at("message"), "VPN Quillon wants to make changes.");
    // No second pkexec, no second authentication: the same helper ran both lines, so the right
    // does not depend on polkit's five-minute grace.
    EXPECT_EQ(seen.at("second"), helper + "\n0\n");
    EXPECT_EQ(seen.at("asks-after-second"), "1");
    EXPECT_EQ(seen.at("helper-command"), "/usr/libexec/vpn-quillon/privileged-helper ");
    EXPECT_EQ(seen.at("helper-after-free"), "gone");
    EXPECT_EQ(seen.at("asks-for-a-new-reference"), "2");
    EXPECT_EQ(seen.at("new-reference-status"), std::to_string(exec::errAuthorizationCanceled));
}

struct RefusalCase {
    const char* name;
    const MachineUser* asker;
    std::vector<std::optional<toolkit::AdministratorCredentials>> answers;
    exec::OSStatus status;
    std::string filledIn;
    std::vector<std::string> problems;
};

class RefusedInSandbox : public PolkitInSandbox,
                         public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedInSandbox, RunsNothingAndGivesTheStatusOfTheRefusal) {
    const RefusalCase& refusal = GetParam();
    const Observations seen = runAsMachineUser(refusal.asker->name, [&](Observations& seen, auto&) {
        UserSide user;
        user.prompt.answers.assign(refusal.answers.begin(), refusal.answers.end());
        exec::AuthorizationRef reference = nullptr;
        user.services.create(&reference);
        exec::OSStatus status = 0;
        seen["output"] = user.run(reference, std::string("touch ") + kMarker, status);
        seen["status"] = std::to_string(status);
        seen["filled-in"] = user.prompt.filledIn.empty() ? "-" : user.prompt.filledIn.front();
        std::string problems;
        for (const std::string& problem : user.prompt.problems) problems += problem + "|";
        seen["problems"] = problems;
        seen["unavailable"] = std::to_string(user.unavailable.size());
    });

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(seen.at("status"), std::to_string(refusal.status));
    EXPECT_EQ(seen.at("output"), "<absent>");
    EXPECT_FALSE(std::filesystem::exists(kMarker));
    EXPECT_EQ(seen.at("filled-in"), refusal.filledIn);
    std::string problems;
    for (const std::string& problem : refusal.problems) problems += problem + "|";
    EXPECT_EQ(seen.at("problems"), problems);
    EXPECT_EQ(seen.at("unavailable"), "0") << "a refusal is no reason for an alert";
}

const std::string kWrong = polkitagent::kWrongCredentials;

INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedInSandbox,
    ::testing::Values(
        RefusalCase{"Cancel",
                    &kAdministrator,
                    {std::nullopt},
                    exec::errAuthorizationCanceled,
                    kAdministrator.name,
                    {}},
        RefusalCase{"WrongPasswordThreeTimes",
                    &kAdministrator,
                    {toolkit::AdministratorCredentials{kAdministrator.name, "no"},
                     toolkit::AdministratorCredentials{kAdministrator.name, "nope"},
                     toolkit::AdministratorCredentials{kAdministrator.name, "still no"}},
                    exec::errAuthorizationDenied,
                    kAdministrator.name,
                    {kWrong, kWrong}},
        // Not an administrator: nothing is filled in, and neither the user's own name and
        // password nor an administrator's name with the wrong password will do.
        RefusalCase{
            "OrdinaryUserWithWrongNames",
            &kOrdinaryUser,
            {toolkit::AdministratorCredentials{kOrdinaryUser.name, kOrdinaryUser.password},
             toolkit::AdministratorCredentials{"root", kOrdinaryUser.password},
             toolkit::AdministratorCredentials{kAdministrator.name, kOrdinaryUser.password}},
            exec::errAuthorizationDenied,
            "",
            {kWrong, kWrong}},
        RefusalCase{"CancelAfterAWrongTry",
                    &kAdministrator,
                    {toolkit::AdministratorCredentials{kAdministrator.name, "no"}, std::nullopt},
                    exec::errAuthorizationCanceled,
                    kAdministrator.name,
                    {kWrong}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PolkitInSandbox, AnOrdinaryUserGetsTheRightWithAnAdministratorsNameAndPassword) {
    const Observations seen = runAsMachineUser(kOrdinaryUser.name, [](Observations& seen, auto&) {
        UserSide user;
        user.prompt.answers = {
            toolkit::AdministratorCredentials{"nosuchadmin", kAdministrator.password},
            toolkit::AdministratorCredentials{kAdministrator.name, kAdministrator.password}};
        exec::AuthorizationRef reference = nullptr;
        user.services.create(&reference);
        exec::OSStatus status = 1;
        seen["output"] = user.run(reference, "id -u", status);
        seen["status"] = std::to_string(status);
        seen["problems"] = std::to_string(user.prompt.problems.size());
        user.services.free(reference, exec::kAuthorizationFlagDestroyRights);
    });

    ASSERT_EQ(seen.count("failure"), 0u) << seen.at("failure");
    EXPECT_EQ(seen.at("status"), "0");
    EXPECT_EQ(seen.at("output"), "0\n");
    EXPECT_EQ(seen.at("problems"), "1");
}

// Reads one announced line from the child.
std::string nextAnnouncement(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

TEST_F(PolkitInSandbox, NoOtherProcessReachesTheHelperAndItEndsWithTheApplication) {
    std::string helper;
    std::string channelLeak;
    runAsMachineUser(
        kAdministrator.name,
        [](Observations&, const auto& announce) {
            UserSide user;
            user.prompt.answers = {
                toolkit::AdministratorCredentials{kAdministrator.name, kAdministrator.password}};
            exec::AuthorizationRef reference = nullptr;
            user.services.create(&reference);
            exec::OSStatus status = 1;
            announce(user.run(reference, "printf %s $PPID", status));
            // What a process that the application starts holds: no socket of the channel.
            announce(exec::runShellLineAsUser("ls -l /proc/$$/fd | grep -c socket: | tr -d '\\n'")
                         .value_or("<absent>"));
            ::pause();  // until killed
        },
        [&](pid_t application, int announcements) {
            helper = nextAnnouncement(announcements);
            channelLeak = nextAnnouncement(announcements);
            // Another process of the same user: the helper is root's, so its descriptors are
            // out of reach, and it listens on no address.
            const bool reached = [&] {
                const Observations tried =
                    runAsMachineUser(kAdministrator.name, [&](Observations& seen, auto&) {
                        std::ifstream channel("/proc/" + helper + "/fd/0");
                        seen["opened"] = channel.is_open() ? "yes" : "no";
                    });
                return tried.count("opened") == 0 || tried.at("opened") != "no";
            }();
            EXPECT_FALSE(reached);
            ::kill(application, SIGKILL);
        });

    ASSERT_FALSE(helper.empty());
    EXPECT_EQ(channelLeak, "0");
    // The helper sees the end of its channel and leaves; the bound only keeps a broken helper
    // from hanging the test.
    for (int tenths = 0; tenths < 100 && processExists(helper); ++tenths) ::usleep(100'000);
    EXPECT_FALSE(processExists(helper)) << "the helper outlived the application";
}

TEST_F(PolkitInSandbox, TheHelperRefusesToServeAnythingButItsChannel) {
    const testsupport::CommandResult fromATerminal =
        testsupport::runCommand("/usr/libexec/vpn-quillon/privileged-helper </dev/null 2>&1");
    EXPECT_EQ(fromATerminal.exitStatus, 2);
    EXPECT_THAT(fromATerminal.output, HasSubstr("private channel"));
}

}  // namespace
}  // namespace authtest
