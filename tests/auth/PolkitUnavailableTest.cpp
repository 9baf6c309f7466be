// When polkit cannot be asked at all, the authorization says why instead of refusing in silence,
// and asks nothing.
#include <poll.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/polkit-agent/ProcessAgent.h"
#include "exec/ShellRunners.h"
#include "exec/auth/PolkitAuthorization.h"
#include "tests/auth/ScriptedPrompt.h"
#include "tests/support/ScopedEnvironmentVariable.h"
#include "tests/support/TemporaryFolder.h"

namespace authtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// One way for polkit to be out of reach. `command` holds the pkexec path and then the helper path,
// and `why` is a piece of text that the single reported reason must contain.
struct UnavailableCase {
    const char* name;
    exec::PrivilegedHelperCommand command;
    const char* why;
};

class PolkitUnavailable : public ::testing::TestWithParam<UnavailableCase> {
  protected:
    // No system bus at this address: the agent cannot register.
    const testsupport::ScopedEnvironmentVariable noSystemBus{"DBUS_SYSTEM_BUS_ADDRESS",
                                                             "unix:path=/nonexistent/bus"};
};

TEST_P(PolkitUnavailable, SaysWhyAndRunsNothing) {
    const UnavailableCase& unavailable = GetParam();
    ScriptedPrompt prompt;
    std::vector<std::string> reported;
    polkitagent::ProcessAgent agent(prompt, polkitagent::waitUntilReadableWithGlib,
                                    [&](const std::string& why) { reported.push_back(why); });
    exec::PolkitAuthorization services(agent, unavailable.command);
    exec::AuthorizationRef reference = nullptr;
    // Creating a reference succeeds even here: the trouble comes out only when a line is to be
    // run.
    ASSERT_EQ(services.create(&reference), exec::errAuthorizationSuccess);

    // Starts as 0, the success status, so the error expected below must have been written by the
    // run.
    exec::OSStatus status = 0;
    const auto output = exec::runShellLineWithPrivileges(services, reference, "echo ran", status);

    EXPECT_EQ(output, std::nullopt);
    EXPECT_EQ(status, exec::errAuthorizationInternal);
    EXPECT_THAT(reported, ElementsAre(HasSubstr(unavailable.why)));
    // An empty script would answer as a cancel, so the count is what shows that no dialog came up.
    EXPECT_EQ(prompt.asks, 0);
    EXPECT_EQ(services.free(reference, exec::kAuthorizationFlagDestroyRights),
              exec::errAuthorizationSuccess);
}

// The bus is missing in all three cases. The first two still expect the missing file to be named,
// so that reason must win over the failed registration; in the third both paths exist, which
// leaves the bus as the only obstacle.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolkitUnavailable,
    ::testing::Values(
        UnavailableCase{"NoPkexec", {"/nonexistent/pkexec", "/bin/true"}, "pkexec"},
        UnavailableCase{"NoHelper", {"/bin/true", "/nonexistent/helper"}, "privileged helper"},
        UnavailableCase{"NoSystemBus", {"/bin/true", "/bin/true"}, "polkit cannot be reached"}),
    [](const auto& info) { return std::string(info.param.name); });

// An agent that registers and is never asked, as when polkit finds no agent to serve this process.
class NeverAskedAgent final : public exec::AuthenticationAgent {
  public:
    std::optional<std::string> ensureRegistered() override { return std::nullopt; }
    void serveUntilReadable(int fd) override {
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, -1);
    }
    int authenticationsBegun() const override { return 0; }
    void reportUnavailable(const std::string& why) override { reported.push_back(why); }

    std::vector<std::string> reported;
};

TEST(PolkitRefusingUnasked, IsUnavailableNotARefusalAndSaysWhy) {
    testsupport::TemporaryFolder folder;
    const std::string pkexec = folder / "pkexec";
    std::ofstream(pkexec) << "#!/bin/sh\nexit 127\n";
    std::filesystem::permissions(pkexec, std::filesystem::perms::owner_all);
    NeverAskedAgent agent;
    exec::PolkitAuthorization services(agent, {pkexec, "/bin/true"});
    exec::AuthorizationRef reference = nullptr;
    ASSERT_EQ(services.create(&reference), exec::errAuthorizationSuccess);

    exec::OSStatus status = 0;
    const auto output = exec::runShellLineWithPrivileges(services, reference, "echo ran", status);

    EXPECT_EQ(output, std::nullopt);
    EXPECT_EQ(status, exec::errAuthorizationInternal);
    EXPECT_THAT(agent.reported, ElementsAre(HasSubstr("polkit refused without asking")));
}

}  // namespace
}  // namespace authtest
