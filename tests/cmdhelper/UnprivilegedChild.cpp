#include "UnprivilegedChild.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

constexpr uid_t kNobody = 65534;

enum ChildExit { kPassed = 0, kFailed = 1, kCouldNotDrop = 2 };

bool dropPrivileges() {
    if (::getuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
           ::getuid() == kNobody;
}

[[noreturn]] void runChild(const std::function<void()>& body) {
    if (!dropPrivileges()) {
        std::perror("dropping to user nobody");
        std::fflush(nullptr);
        ::_exit(kCouldNotDrop);
    }
    body();
    std::fflush(nullptr);
    // _exit: the child must not run the parent's destructors or its remaining tests.
    ::_exit(::testing::Test::HasFailure() ? kFailed : kPassed);
}

}  // namespace

void inUnprivilegedChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) runChild(body);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged child did not exit normally";
    EXPECT_NE(WEXITSTATUS(status), kCouldNotDrop) << "the child could not drop to user nobody";
    EXPECT_EQ(WEXITSTATUS(status), kPassed) << "the unprivileged part failed: see its output above";
}
