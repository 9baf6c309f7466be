// Another process of the same user cannot reach into the running application: not by tracing it,
// not by copying its descriptors (the privileged helper's channel among them), not through /proc.
// The attacker is the application's own parent, whom even a restrictive ptrace scope lets through.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "tests/support/TemporaryFolder.h"

namespace {

// What the attacker got through, one bit each; the child's exit status.
enum Breach { kTraced = 1, kDescriptorTaken = 2, kDescriptorsListed = 4, kNotStarted = 64 };

bool traced(pid_t app) {
    if (::ptrace(PTRACE_SEIZE, app, nullptr, nullptr) != 0) return false;
    ::ptrace(PTRACE_DETACH, app, nullptr, nullptr);
    return true;
}

bool descriptorTaken(pid_t app) {
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, app, 0));
    if (pidfd < 0) return false;
    const int copy = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, STDERR_FILENO, 0));
    ::close(pidfd);
    if (copy < 0) return false;
    ::close(copy);
    return true;
}

bool descriptorsListed(pid_t app) {
    DIR* listing = ::opendir(("/proc/" + std::to_string(app) + "/fd").c_str());
    if (listing == nullptr) return false;
    ::closedir(listing);
    return true;
}

// As `user`: starts the application, waits until it serves its instance socket (its launch is
// then well past its first instruction), tries each way in, and ends it.
[[noreturn]] void attackAs(const passwd& user, const std::string& folder) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0)
        ::_exit(kNotStarted);
    const std::string home = "HOME=" + folder;
    const std::string runtime = "XDG_RUNTIME_DIR=" + folder;
    char* environment[] = {const_cast<char*>("QT_QPA_PLATFORM=offscreen"),
                           const_cast<char*>(home.c_str()), const_cast<char*>(runtime.c_str()),
                           nullptr};
    char* argv[] = {const_cast<char*>(QUILLON_APP_EXECUTABLE), nullptr};
    pid_t app = 0;
    if (::posix_spawn(&app, argv[0], nullptr, nullptr, argv, environment) != 0)
        ::_exit(kNotStarted);
    const std::string socket = folder + "/vpn-quillon-" + std::to_string(user.pw_uid) + ".socket";
    struct stat status {};
    // A bound for a launch that never gets there, not a measure.
    for (int tries = 0; ::stat(socket.c_str(), &status) != 0; ++tries) {
        if (tries == 600 || ::waitpid(app, nullptr, WNOHANG) == app) ::_exit(kNotStarted);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int breaches = 0;
    if (traced(app)) breaches |= kTraced;
    if (descriptorTaken(app)) breaches |= kDescriptorTaken;
    if (descriptorsListed(app)) breaches |= kDescriptorsListed;
    ::kill(app, SIGKILL);
    ::waitpid(app, nullptr, 0);
    ::_exit(breaches);
}

TEST(ApplicationProcess, AnotherProcessOfItsUserCanNeitherTraceItNorTakeItsDescriptors) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    testsupport::TemporaryFolder folder;
    ASSERT_EQ(::chown(folder.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);

    const pid_t attacker = ::fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) attackAs(*nobody, folder.path());
    int status = 0;
    ASSERT_EQ(::waitpid(attacker, &status, 0), attacker);
    ASSERT_TRUE(WIFEXITED(status));
    const int breaches = WEXITSTATUS(status);
    ASSERT_NE(breaches & kNotStarted, kNotStarted) << "the application did not come up as nobody";
    EXPECT_EQ(breaches & kTraced, 0) << "ptrace attached to the application";
    EXPECT_EQ(breaches & kDescriptorTaken, 0) << "pidfd_getfd copied a descriptor of it";
    EXPECT_EQ(breaches & kDescriptorsListed, 0) << "its /proc fd folder was readable";
}

}  // namespace
