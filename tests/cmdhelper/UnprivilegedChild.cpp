#include "UnprivilegedChild.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <gtest/gtest.h>

namespace {

enum ChildExit { kPassed = 0, kFailed = 1, kCouldNotChange = 2 };

bool dropPrivileges() {
    if (::getuid() != 0) return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 &&
           ::getuid() == kNobody;
}

// Forks a child that takes its user ids with `changeIds`, runs `body` and leaves; fails the test
// when the child does.
void inChild(const std::function<bool()>& changeIds, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        if (!changeIds()) {
            std::perror("changing the user ids");
            std::fflush(nullptr);
            ::_exit(kCouldNotChange);
        }
        body();
        std::fflush(nullptr);
        // _exit: the child must not run the parent's destructors or its remaining tests.
        ::_exit(::testing::Test::HasFailure() ? kFailed : kPassed);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child did not exit normally";
    EXPECT_NE(WEXITSTATUS(status), kCouldNotChange) << "the child could not change its user ids";
    EXPECT_EQ(WEXITSTATUS(status), kPassed) << "the child's part failed: see its output above";
}

}  // namespace

void inUnprivilegedChild(const std::function<void()>& body) { inChild(dropPrivileges, body); }

void inChildWithUserIds(uid_t real, uid_t effective, const std::function<void()>& body) {
    inChild(
        [=] {
            return ::setresuid(real, effective, 0) == 0 && ::getuid() == real &&
                   ::geteuid() == effective;
        },
        body);
}
