// The helper commands the daemon runs to their end (nft, ip) or in the background while its
// daemons come up (swanctl).
#include "machine/vpnd/ShortCommand.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace machine_test {
namespace {

struct CommandCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
};

void PrintTo(const CommandCase& command, std::ostream* out) { *out << command.name; }

class ShortCommandStatusTest : public testing::TestWithParam<CommandCase> {};

TEST_P(ShortCommandStatusTest, AnswersTheExitStatusOrMinusOne) {
    EXPECT_EQ(vpnd::runShortCommand(GetParam().arguments), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Commands, ShortCommandStatusTest,
                         testing::Values(CommandCase{"Succeeds", {"/bin/sh", "-c", "exit 0"}, 0},
                                         CommandCase{"Fails", {"/bin/sh", "-c", "exit 3"}, 3},
                                         CommandCase{
                                             "IsKilled", {"/bin/sh", "-c", "kill -KILL $$"}, -1},
                                         CommandCase{"CannotRun", {"/nonexistent/program"}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShortCommandTest, InTheBackgroundItsStatusComesOnceItHasEndedAndStays) {
    vpnd::ShortCommand command({"/bin/sh", "-c", "exit 5"});
    std::optional<int> status;
    for (int tries = 0; tries < 2000 && !status; ++tries) {
        status = command.status();
        if (!status) ::usleep(5000);
    }
    EXPECT_EQ(status, 5);
    EXPECT_EQ(command.status(), 5);
    EXPECT_EQ(command.wait(), 5);
}

// Reaps the ended children of this process; true when none is left, running or not.
bool noChildLeft() {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

TEST(ShortCommandTest, OneStillRunningWhenGivenUpIsKilledAndReaped) {
    ASSERT_TRUE(noChildLeft());
    {
        vpnd::ShortCommand command({"/bin/sleep", "60"});
        EXPECT_EQ(command.status(), std::nullopt);
    }
    // Neither running nor a zombie: waitpid would otherwise answer its pid or 0.
    errno = 0;
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace machine_test
