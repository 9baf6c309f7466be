// Both runners start real programs: arguments arrive whole, output comes back whole.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "UnprivilegedChild.h"
#include "cmdhelper/CMDhelper.h"
#include "exec/auth/DirectAuthorization.h"
#include "exec/auth/RecordingAuthorization.h"

namespace {

using cmdhelper::ArgumentList;

using Run = std::optional<std::string> (CMDhelper::*)(const char*, const ArgumentList&);

struct Runner {
    const char* name;
    Run run;
    bool needsRoot;  // the direct authorization starts tools only for a process that is root
};

void PrintTo(const Runner& runner, std::ostream* out) { *out << runner.name; }

class BothRunners : public ::testing::TestWithParam<Runner> {
  protected:
    void SetUp() override {
        if (GetParam().needsRoot && ::geteuid() != 0) {
            GTEST_SKIP() << "the direct authorization runs tools only for root";
        }
    }

    std::optional<std::string> run(const char* command, const ArgumentList& args) {
        return (helper_.*GetParam().run)(command, args);
    }

  private:
    exec::DirectAuthorization authorization_;
    CMDhelper helper_{authorization_};
};

struct EchoCase {
    const char* name;
    ArgumentList args;
    std::string output;  // ARGUMENT_ECHO writes the count, then each argument as "[argument]"
};

const EchoCase kEchoCases[] = {
    {"ShellCharactersHaveNoMeaning",
     std::vector<std::string>{"two words", "it's \"quoted\"", "a;b", "$HOME", "", "100%s%n"},
     "6\n[two words]\n[it's \"quoted\"]\n[a;b]\n[$HOME]\n[]\n[100%s%n]\n"},
    {"AbsentListGivesNoArguments", std::nullopt, "0\n"},
    {"EmptyListGivesNoArguments", std::vector<std::string>{}, "0\n"},
    {"LineLongerThanTheBufferComesBackWhole",
     std::vector<std::string>{"0123456789abcdefghijklmnopqrstuvwxyz"},
     "1\n[0123456789abcdefghijklmnopqrstuvwxyz]\n"},
};

TEST_P(BothRunners, ProgramSeesExactlyTheGivenArguments) {
    for (const EchoCase& echo : kEchoCases) {
        EXPECT_EQ(run(ARGUMENT_ECHO, echo.args), echo.output) << echo.name;
    }
}

TEST_P(BothRunners, SilentProgramGivesTheEmptyString) {
    EXPECT_EQ(run("/bin/true", std::nullopt), std::string());
}

TEST_P(BothRunners, FailingProgramStillGivesItsOutput) {
    EXPECT_EQ(run("/bin/sh", std::vector<std::string>{"-c", "echo partial; exit 3"}), "partial\n");
}

TEST_P(BothRunners, MissingProgramGivesNoOutput) {
    EXPECT_EQ(run("/nonexistent/tool", std::nullopt), std::nullopt);
}

// Running it with the arguments before the bad one would be a different command.
TEST_P(BothRunners, ArgumentOutside7BitAsciiRunsNothing) {
    EXPECT_EQ(run(ARGUMENT_ECHO, std::vector<std::string>{"kept", "caf\xc3\xa9", "lost"}),
              std::nullopt);
    EXPECT_EQ(run(ARGUMENT_ECHO, std::vector<std::string>{std::string("cut\0here", 8)}),
              std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    , BothRunners,
    ::testing::Values(Runner{"AsUser", &CMDhelper::runCMDAsUserWithArgs, false},
                      Runner{"AsRoot", &CMDhelper::runCMDAsRootWithArgs, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserRunner, WaitsForTheProgramToEnd) {
    exec::DirectAuthorization authorization;
    CMDhelper helper(authorization);
    // The program closes its output first, so the end of the output comes before its end.
    ASSERT_EQ(helper.runCMDAsUserWithArgs(
                  "/bin/sh", std::vector<std::string>{"-c", "echo bye; exec >&-; sleep 0.3"}),
              "bye\n");
    // The child has ended and been reaped: this process has no child left, not even a zombie.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Which runner `runCMD:withArgs:` takes follows the real user id alone: a process whose real user
// is root runs the program itself, any other goes through the authorization services, whatever
// its effective user id.
struct UserIds {
    const char* name;
    uid_t real;
    uid_t effective;
    bool throughTheServices;
};

void PrintTo(const UserIds& ids, std::ostream* out) { *out << ids.name; }

class RunnerChoice : public ::testing::TestWithParam<UserIds> {
  protected:
    void SetUp() override {
        if (::getuid() != 0) GTEST_SKIP() << "only root can give a child mixed user ids";
    }
};

TEST_P(RunnerChoice, FollowsTheRealUserId) {
    inChildWithUserIds(GetParam().real, GetParam().effective, [] {
        exec::RecordingAuthorization authorization([](const auto&) {
            return exec::RecordingAuthorization::Reply{exec::errAuthorizationSuccess, "services\n"};
        });
        CMDhelper helper(authorization);

        const auto output = helper.runCMDWithArgs("/bin/echo", std::vector<std::string>{"direct"});

        const std::string expected = GetParam().throughTheServices ? "services\n" : "direct\n";
        EXPECT_EQ(output, expected);
        EXPECT_EQ(authorization.invocations().size(), GetParam().throughTheServices ? 1u : 0u);
    });
}

INSTANTIATE_TEST_SUITE_P(, RunnerChoice,
                         ::testing::Values(UserIds{"RealRootEffectiveNobody", 0, kNobody, false},
                                           UserIds{"RealNobodyEffectiveRoot", kNobody, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
