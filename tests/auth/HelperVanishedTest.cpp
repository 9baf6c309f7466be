// A reference whose helper has gone (killed from outside) asks for the right again, once, at its
// next run: through a stand-in pkexec that counts its starts and becomes the built helper.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

#include "exec/ShellRunners.h"
#include "exec/auth/PolkitAuthorization.h"
#include "foundation/FileContents.h"
#include "tests/support/TemporaryFolder.h"

namespace authtest {
namespace {

// An agent that polkit never needs: the stand-in pkexec asks no one.
class WaitingAgent final : public exec::AuthenticationAgent {
  public:
    std::optional<std::string> ensureRegistered() override { return std::nullopt; }
    void serveUntilReadable(int fd) override {
        pollfd readable{fd, POLLIN, 0};
        while (::poll(&readable, 1, -1) < 0 && errno == EINTR) {
        }
    }
    int authenticationsBegun() const override { return 0; }
    void reportUnavailable(const std::string& why) override { reported += why; }

    std::string reported;
};

class VanishedHelper : public ::testing::Test {
  protected:
    // pkexec's arguments are --disable-internal-agent and the helper.
    void standInPkexec(const std::string& helperLine) {
        std::ofstream(folder / "pkexec") << "#!/bin/sh\necho >>" << starts << "\n"
                                         << helperLine << "\n";
        ::chmod((folder / "pkexec").c_str(), 0700);
    }
    int pkexecStarts() const {
        const std::string lines = foundation::contentsOfFile(starts).value_or("");
        return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
    }

    testsupport::TemporaryFolder folder;
    const std::string starts = folder / "starts";
    WaitingAgent agent;
};

TEST_F(VanishedHelper, TheNextRunStartsANewHelperAndSucceeds) {
    standInPkexec("exec \"$2\"");
    exec::PolkitAuthorization services(agent, {folder / "pkexec", QUILLON_PRIVILEGED_HELPER});
    exec::AuthorizationRef reference = nullptr;
    services.create(&reference);

    exec::OSStatus status = 1;
    // The shell's parent is the helper that ran it.
    const std::string first =
        exec::runShellLineWithPrivileges(services, reference, "echo $PPID", status).value_or("");
    ASSERT_EQ(status, exec::errAuthorizationSuccess);
    const pid_t helper = std::stoi(first);
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    // Gone, but left for the authorization to collect.
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(helper), &ended, WEXITED | WNOWAIT), 0);

    const std::string second =
        exec::runShellLineWithPrivileges(services, reference, "echo $PPID", status).value_or("");

    EXPECT_EQ(status, exec::errAuthorizationSuccess);
    EXPECT_NE(second, "");
    EXPECT_NE(second, first);
    EXPECT_EQ(pkexecStarts(), 2);
    EXPECT_EQ(agent.reported, "");
    services.free(reference, exec::kAuthorizationFlagDestroyRights);
}

// A helper that greets and leaves at once, each time: the run that started it fails instead of
// asking on and on. After three starts the stand-in refuses, as pkexec does, so that a run that
// asks on ends all the same.
TEST_F(VanishedHelper, ANewHelperThatVanishesTooEndsTheRun) {
    standInPkexec("[ $(wc -l <" + starts + ") -le 3 ] || exit 127\n" +
                  "printf '\\000\\000\\000\\000'");
    exec::PolkitAuthorization services(agent, {folder / "pkexec", QUILLON_PRIVILEGED_HELPER});
    exec::AuthorizationRef reference = nullptr;
    services.create(&reference);

    exec::OSStatus status = 0;
    const auto output = exec::runShellLineWithPrivileges(services, reference, "echo ran", status);

    EXPECT_EQ(output, std::nullopt);
    EXPECT_EQ(status, exec::errAuthorizationToolExecuteFailure);
    EXPECT_EQ(pkexecStarts(), 1);
    services.free(reference, exec::kAuthorizationFlagDestroyRights);
}

}  // namespace
}  // namespace authtest
