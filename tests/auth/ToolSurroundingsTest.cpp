// The tools that the privileged helper starts take nothing of the application's process state:
// not its umask (with 000 a folder made by root would be writable by everyone), not its lowered
// resource limits, not its niceness or scheduling class.
#include <grp.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exec/privileged-helper/Channel.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// The helper, started over a channel of the test's own by a parent whose state an application
// could have: umask 000, small limits, nice 10, the batch scheduling class. The limits are soft
// ones: a lowered hard limit comes back only with CAP_SYS_RESOURCE, which this machine's root may
// lack.
class HelperStartedFromALoweredApplication : public ::testing::Test {
  protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        helper_ = ::fork();
        ASSERT_GE(helper_, 0);
        if (helper_ == 0) {
            ::umask(0);
            rlimit small{};
            rlimit fewFiles{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            ::getrlimit(RLIMIT_NOFILE, &fewFiles);
            small.rlim_cur = 1 << 20;
            fewFiles.rlim_cur = 64;
            const sched_param none{};
            if (::setrlimit(RLIMIT_FSIZE, &small) != 0 ||
                ::setrlimit(RLIMIT_NOFILE, &fewFiles) != 0 ||
                ::setpriority(PRIO_PROCESS, 0, 10) != 0 ||
                ::sched_setscheduler(0, SCHED_BATCH, &none) != 0 ||
                ::dup2(ends[1], STDIN_FILENO) < 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) {
                ::_exit(126);
            }
            ::execl(QUILLON_PRIVILEGED_HELPER, QUILLON_PRIVILEGED_HELPER, nullptr);
            ::_exit(127);
        }
        ::close(ends[1]);
        channel_ = ends[0];
        const auto greeting = exec::helper::receiveReply(channel_);
        ASSERT_TRUE(greeting.has_value()) << "the helper did not start";
    }

    void TearDown() override {
        if (channel_ >= 0) ::close(channel_);
        if (helper_ > 0) ::waitpid(helper_, nullptr, 0);
    }

    // The tool's standard output, read to its end.
    std::string run(const std::vector<std::string>& toolAndArguments) {
        if (!exec::helper::sendRequest(channel_, toolAndArguments)) return "<not sent>";
        const auto reply = exec::helper::receiveReply(channel_);
        if (!reply || reply->outputFd < 0) return "<not started>";
        std::string output;
        char buffer[512];
        for (ssize_t count; (count = ::read(reply->outputFd, buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(reply->outputFd);
        return output;
    }

    pid_t helper_ = -1;
    int channel_ = -1;
};

// What the machine starts its own processes with, its init's soft limit, as far as the hard limit
// that the helper inherits from this test allows; in `unit`s, as ulimit shows it.
std::string defaultLimit(int resource, rlim_t unit = 1) {
    const auto which = static_cast<__rlimit_resource>(resource);
    rlimit init{};
    rlimit own{};
    if (::prlimit(1, which, nullptr, &init) != 0 || ::getrlimit(which, &own) != 0) return "?";
    const rlim_t soft = std::min(init.rlim_cur, own.rlim_max);
    return soft == RLIM_INFINITY ? "unlimited" : std::to_string(soft / unit);
}

TEST_F(HelperStartedFromALoweredApplication, AFolderARootToolMakesIsNotWritableByOthers) {
    testsupport::TemporaryFolder folder;
    const std::string made = folder / "VPN";

    run({"/bin/mkdir", made});

    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST_F(HelperStartedFromALoweredApplication, ToolsRunWithTheDefaultLimitsAndPriority) {
    // ulimit -f counts blocks of 1024 bytes; /proc/self/stat's 19th field is the nice value and
    // its 41st the scheduling policy (0, the normal one).
    EXPECT_EQ(
        run({"/bin/sh", "-c", "umask; ulimit -f; ulimit -n; cut -d ' ' -f 19,41 /proc/self/stat"}),
        "0022\n" + defaultLimit(RLIMIT_FSIZE, 1024) + "\n" + defaultLimit(RLIMIT_NOFILE) +
            "\n0 0\n");
}

}  // namespace
