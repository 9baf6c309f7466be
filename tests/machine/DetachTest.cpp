// Leaving the caller: the starting process, whose end lets the caller's shell go on, must not end
// while any process of the daemon still holds the notice pipe it inherited from the caller.
#include "machine/vpnd/Detach.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/machine/ShellRun.h"

namespace machine_test {
namespace {

void writeByte(int fd) {
    const char byte = 1;
    ASSERT_EQ(::write(fd, &byte, 1), 1);
}

bool readByte(int fd) {
    char byte = 0;
    return ::read(fd, &byte, 1) == 1;
}

// The daemon's side: a descendant that still holds the notice (as if the daemon were stopped
// between saying "ready" and letting the notice go), then the notice. Both wait on `control`, the
// daemon's log descriptor, which the detaching keeps open, until the test releases them.
[[noreturn]] void detachAndHoldTheNotice(int control) {
    vpnd::ReadinessNotice readiness = vpnd::detachFromCaller(control);
    if (::fork() == 0) {
        readByte(STDOUT_FILENO);
        ::_exit(0);
    }
    readiness.announce();
    writeByte(STDOUT_FILENO);
    readByte(STDOUT_FILENO);
    ::_exit(0);
}

TEST(DetachTest, TheStartingProcessEndsOnlyOnceNoProcessHoldsTheNotice) {
    adoptOrphans();
    int control[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, control), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(control[0]);
        detachAndHoldTheNotice(control[1]);
    }
    ::close(control[1]);

    ASSERT_TRUE(readByte(control[0])) << "the daemon did not announce";
    EXPECT_FALSE(waitForEnd(starter, 500ms))
        << "the starting process ended while a process of the daemon held the notice";

    writeByte(control[0]);
    writeByte(control[0]);
    const auto ended = waitForEnd(starter);
    ASSERT_TRUE(ended) << "the starting process did not end once the notice was let go";
    EXPECT_EQ(exitCode(*ended), 0);
    ::close(control[0]);
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
}

}  // namespace
}  // namespace machine_test
