// The tools that the privileged helper starts take nothing of the application's process state:
// not its umask (with 000 a folder made by root would be writable by everyone), not its lowered
// resource limits, not its niceness or scheduling class.
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/auth/HelperProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace {

// The helper, started over a channel of the test's own by a parent whose state an application
// could have: umask 000, small limits, nice 10, the batch scheduling class. The limits are soft
// ones: a lowered hard limit comes back only with CAP_SYS_RESOURCE, which this machine's root may
// lack.
class HelperStartedFromALoweredApplication : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(helper.start({}, [] {
            ::umask(0);
            rlimit small{};
            rlimit fewFiles{};
            ::getrlimit(RLIMIT_FSIZE, &small);
            ::getrlimit(RLIMIT_NOFILE, &fewFiles);
            small.rlim_cur = 1 << 20;
            fewFiles.rlim_cur = 64;
            const sched_param none{};
            return ::setrlimit(RLIMIT_FSIZE, &small) == 0 &&
                   ::setrlimit(RLIMIT_NOFILE, &fewFiles) == 0 &&
                   ::setpriority(PRIO_PROCESS, 0, 10) == 0 &&
                   ::sched_setscheduler(0, SCHED_BATCH, &none) == 0;
        })) << "the helper did not start";
    }

    std::string run(const std::vector<std::string>& toolAndArguments) {
        return helper.run(toolAndArguments);
    }

    authtest::HelperProcess helper;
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
