// The two shell runners, run for real (the tests run as root, so DirectAuthorization starts the
// shell) and through the authorization doubles.
#include "exec/ShellRunners.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "exec/auth/DirectAuthorization.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/exec/ChildProcesses.h"
#include "tests/support/TemporaryFolder.h"

namespace exec {
namespace {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;
using testsupport::TemporaryFolder;

// How long a test waits for something that should happen at once before it calls it a hang.
constexpr auto kHangGuard = 30s;

// Selects the runner under test: User goes through runShellLineAsUser, Administrator through
// runShellLineWithPrivileges.
enum class Rights { User, Administrator };

const char* nameOf(Rights rights) { return rights == Rights::User ? "User" : "Administrator"; }
void PrintTo(Rights rights, std::ostream* out) { *out << nameOf(rights); }

// One of the two runners, with the state the administrator runner needs.
class Runner {
  public:
    // The reference is created for both kinds, though only administrator runs use it.
    explicit Runner(Rights rights) : rights_(rights) { services_.create(&reference_); }
    ~Runner() { services_.free(reference_, kAuthorizationFlagDefaults); }

    // The status of an administrator run stays inside; callers see only whether there was output.
    std::optional<std::string> run(const std::string& line) {
        if (rights_ == Rights::User) return runShellLineAsUser(line);
        return runShellLineWithPrivileges(services_, reference_, line, status_);
    }

  private:
    Rights rights_;
    DirectAuthorization services_;
    AuthorizationRef reference_ = nullptr;
    OSStatus status_ = -1;
};

// "abc...zabc..." of the given length, and a shell line that prints it.
std::string letters(std::size_t length) {
    // The letters repeat every 26, so a piece lost or doubled at a read boundary usually shifts
    // the pattern and shows up in the comparison.
    std::string text;
    for (std::size_t index = 0; index < length; ++index)
        text += static_cast<char>('a' + index % 26);
    return text;
}
// awk prints a number given to %c as the character with that code, 97 being "a", so a length of 3
// prints "abc". No line feed follows.
std::string lettersLine(std::size_t length) {
    return "awk 'BEGIN { for (i = 0; i < " + std::to_string(length) +
           "; i++) printf \"%c\", 97 + i % 26 }'";
}

// The same text as "seq 1 last" prints: for 3 it is "1\n2\n3\n".
std::string numbersUpTo(int last) {
    std::string text;
    for (int number = 1; number <= last; ++number) text += std::to_string(number) + "\n";
    return text;
}

struct OutputCase {
    const char* name;
    std::string line;
    std::string output;
};

class RunnerOutput : public testing::TestWithParam<std::tuple<Rights, OutputCase>> {};

// The expected text is compared with an optional, so a run that gives nothing fails even where the
// expected output is empty.
TEST_P(RunnerOutput, IsTheWholeStandardOutput) {
    const auto& [rights, outputCase] = GetParam();
    Runner runner(rights);

    EXPECT_EQ(runner.run(outputCase.line), outputCase.output);
}

// Twelve lines run with both runners, 24 tests in all. A failing command does not make the output
// absent: "exit 3" still gives "partial\n", and what went to the error output is not in it. In the
// case around the read size no echo follows the 1001 letters, so "end" stands directly behind
// them. "(sleep 1) &" keeps the output open, so that run lasts about a second.
INSTANTIATE_TEST_SUITE_P(
    Exec, RunnerOutput,
    testing::Combine(
        testing::Values(Rights::User, Rights::Administrator),
        testing::Values(OutputCase{"Silent", "true", ""},
                        OutputCase{"SilentFailure", "mkdir . 2>/dev/null", ""},
                        OutputCase{"FailureKeepsItsOutput",
                                   "echo partial; echo not-captured >&2; exit 3", "partial\n"},
                        OutputCase{"Pipeline", "printf 'a b\\n' | tr ' ' '-'", "a-b\n"},
                        OutputCase{"Quotes", "echo 'single  spaced' \"double  $((1 + 2))\"",
                                   "single  spaced double  3\n"},
                        OutputCase{"Redirection", "echo hidden >/dev/null; echo shown", "shown\n"},
                        OutputCase{"TrailingAmpersand", "sleep 2 >/dev/null &", ""},
                        OutputCase{"TrailingAmpersandAfterOutput", "echo x; (sleep 1) &", "x\n"},
                        OutputCase{"Utf8", "printf 'Gr\\303\\274\\303\\237e\\n'", "Grüße\n"},
                        OutputCase{"LongLine", lettersLine(5000), letters(5000)},
                        OutputCase{"LinesAroundTheReadSize",
                                   lettersLine(998) + "; echo; " + lettersLine(999) + "; echo; " +
                                       lettersLine(1000) + "; echo; " + lettersLine(1001) +
                                       "; echo end",
                                   letters(998) + "\n" + letters(999) + "\n" + letters(1000) +
                                       "\n" + letters(1001) + "end\n"},
                        OutputCase{"ManyLines", "seq 1 20000", numbersUpTo(20000)})),
    [](const testing::TestParamInfo<std::tuple<Rights, OutputCase>>& info) {
        // Gives names such as "User_Silent"; the runner's name is needed because each case occurs
        // twice.
        return std::string(nameOf(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

TEST(ShellRunners, OutputThatIsNotUtf8IsAbsentForTheUserAndKeptForTheAdministrator) {
    // The shell's printf turns the octal escapes into the bytes 0xff and 0xfe, which never occur
    // in valid UTF-8.
    const std::string line = "printf '\\377\\376\\n'";

    EXPECT_EQ(Runner(Rights::User).run(line), std::nullopt);
    EXPECT_EQ(Runner(Rights::Administrator).run(line), "\xff\xfe\n");
}

// A FIFO on which a command of a test waits until the test lets it go on.
class Gate {
  public:
    // The path member is already set when this body runs, as members are initialized first.
    Gate() { ::mkfifo(path.c_str(), 0600); }
    // Blocks until the waiting command has opened the FIFO, then lets it read a line.
    void open() const {
        // Opening a FIFO for writing only blocks until some process opens it for reading, so no
        // separate signal that the command has got there is needed.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        // One line feed is a complete, empty line, enough to end the waiting "read".
        [[maybe_unused]] const ssize_t written = ::write(fd, "\n", 1);
        ::close(fd);
    }
    // The shell blocks while it opens the redirection, before "read" itself starts.
    std::string waitLine() const { return "read _ < " + path; }

    // Must stay before the path, which is built from it.
    TemporaryFolder folder;
    const std::string path = folder / "gate";
};

// Looks every 50 ms and returns as soon as the file is there; a limit of 30 seconds means at most
// 600 looks.
bool appearsWithin(const std::string& path, std::chrono::seconds limit) {
    for (auto waited = 0ms; waited < limit; waited += 50ms) {
        if (std::filesystem::exists(path)) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

class ShellRunners : public testing::TestWithParam<Rights> {
  protected:
    // The async policy starts the run at once on its own thread. The future's destructor waits for
    // that run, so a test has to open the gate before it returns, or a waiting command would hold
    // it there. The line is copied because the thread may outlast this call.
    std::future<std::optional<std::string>> runInBackground(std::string line) {
        return std::async(std::launch::async, [this, line] { return runner.run(line); });
    }

    Runner runner{GetParam()};
    Gate gate;
};

TEST_P(ShellRunners, BackgroundProcessThatLetGoOfTheOutputDoesNotHoldTheRun) {
    const std::string done = gate.folder / "done";
    // The subshell sends its output to /dev/null, so it holds no writing end of the run's pipe
    // while it waits at the gate.
    auto run = runInBackground("(" + gate.waitLine() + "; touch " + done + ") >/dev/null &");

    // The results are stored and checked only after the gate is open. If the run did hang on the
    // background process, opening the gate would still let it finish, and run.get() below would
    // return.
    const bool endedFirst = run.wait_for(kHangGuard) == std::future_status::ready;
    // The file is made only after the gate opens, so its absence shows that the run did not wait
    // for the background process.
    const bool backgroundWasStillWaiting = !std::filesystem::exists(done);
    gate.open();

    EXPECT_TRUE(endedFirst);
    EXPECT_TRUE(backgroundWasStillWaiting);
    EXPECT_EQ(run.get(), "");
    // The process must also survive the end of the run and finish its work.
    EXPECT_TRUE(appearsWithin(done, kHangGuard));
}

TEST_P(ShellRunners, ShellThatClosedItsOutputEndsTheRunAlthoughItGoesOn) {
    const std::string done = gate.folder / "done";
    // "exec >&-" closes the shell's own standard output. The reader then sees the end of the
    // stream while the shell itself still waits at the gate.
    auto run = runInBackground("echo x; exec >&-; " + gate.waitLine() + "; touch " + done);

    const bool endedFirst = run.wait_for(kHangGuard) == std::future_status::ready;
    gate.open();

    EXPECT_TRUE(endedFirst);
    EXPECT_EQ(run.get(), "x\n");
    EXPECT_TRUE(appearsWithin(done, kHangGuard));
}

TEST_P(ShellRunners, BackgroundProcessThatKeepsTheOutputHoldsTheRunUntilItEnds) {
    // The subshell inherits the output and keeps it open, so the stream ends only when the
    // subshell does, and "y" belongs to the result.
    auto run = runInBackground("echo x; (" + gate.waitLine() + "; echo y) &");

    // The background process cannot have ended before the gate opens, so neither can the run.
    const bool endedBeforeTheGate = run.wait_for(200ms) == std::future_status::ready;
    gate.open();

    EXPECT_FALSE(endedBeforeTheGate);
    EXPECT_EQ(run.get(), "x\ny\n");
}

TEST_P(ShellRunners, LeaveNoZombieChildAndNoOpenDescriptor) {
    // Counted after the fixture has built its runner and gate, so only what the runs leave open
    // can change the number.
    const std::size_t descriptors = openDescriptorCount();

    // Covers success, output, a failing exit and background processes with and without output
    // before them; each must give a result, even an empty one.
    for (const char* line : {"true", "echo x", "exit 1", "sleep 0 &", "echo x; (true) &"}) {
        EXPECT_TRUE(runner.run(line).has_value()) << line;
    }

    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Exec, ShellRunners, testing::Values(Rights::User, Rights::Administrator),
                         [](const testing::TestParamInfo<Rights>& info) {
                             // The name alone is enough here, since each runner occurs once.
                             return nameOf(info.param);
                         });

TEST(PrivilegedRunner, RunsTheShellWithTheLineWholeAndJoinsTheStream) {
    // The reply is longer than one line of 5000 letters and has no line feed at its end, so the
    // result must be joined from the stream without losing or adding a character.
    RecordingAuthorization services([](const RecordingAuthorization::Invocation&) {
        return RecordingAuthorization::Reply{errAuthorizationSuccess,
                                             letters(5000) + "\n" + letters(2500)};
    });
    AuthorizationRef reference = nullptr;
    ASSERT_EQ(services.create(&reference), errAuthorizationSuccess);
    // Blanks, quotes, a pipe, a line feed and a final ampersand: any splitting or rewriting on the
    // way would show in the recorded argument.
    const std::string line = "printf '%s\\n' \"a  b\" | cat; echo 'it'\\''s'\nsecond line &";
    // Starts as something other than success, so the check below proves that the run set it.
    OSStatus status = -1;

    const auto output = runShellLineWithPrivileges(services, reference, line, status);

    EXPECT_EQ(status, errAuthorizationSuccess);
    EXPECT_EQ(output, letters(5000) + "\n" + letters(2500));
    ASSERT_EQ(services.invocations().size(), 1u);
    EXPECT_EQ(services.invocations()[0].authorization, reference);
    EXPECT_EQ(services.invocations()[0].tool, "/bin/sh");
    // The line is a single argument after "-c"; parsing it is left to the shell.
    EXPECT_THAT(services.invocations()[0].arguments, ElementsAre("-c", line));
}

TEST(PrivilegedRunner, RefusedAuthorizationGivesNothingAndIsAskedAgainNextTime) {
    RefusingAuthorization services;
    AuthorizationRef reference = nullptr;
    ASSERT_EQ(services.create(&reference), errAuthorizationSuccess);
    // Starts as 0, the success value, so a refusal must overwrite it to pass.
    OSStatus status = 0;

    EXPECT_EQ(runShellLineWithPrivileges(services, reference, "echo x", status), std::nullopt);
    EXPECT_NE(status, errAuthorizationSuccess);
    EXPECT_EQ(services.attempts(), 1);

    // Set back to success, so the second refusal has to report itself again.
    status = 0;
    EXPECT_EQ(runShellLineWithPrivileges(services, reference, "echo x", status), std::nullopt);
    EXPECT_NE(status, errAuthorizationSuccess);
    // The second call reaches the service too, so an earlier refusal is not remembered.
    EXPECT_EQ(services.attempts(), 2);
}

TEST(PrivilegedRunner, RunAfterARefusalIsReadAndClearsTheStatus) {
    int calls = 0;
    // The counter is captured by reference and outlives the service, as it is declared first. The
    // first call is refused and later ones succeed.
    RecordingAuthorization services([&calls](const RecordingAuthorization::Invocation&) {
        return ++calls == 1 ? RecordingAuthorization::Reply{errAuthorizationCanceled, ""}
                            : RecordingAuthorization::Reply{errAuthorizationSuccess, "ok\n"};
    });
    AuthorizationRef reference = nullptr;
    services.create(&reference);
    OSStatus status = 0;

    EXPECT_EQ(runShellLineWithPrivileges(services, reference, "echo ok", status), std::nullopt);
    EXPECT_EQ(status, errAuthorizationCanceled);
    EXPECT_EQ(runShellLineWithPrivileges(services, reference, "echo ok", status), "ok\n");
    // A success has to replace the cancelled status that the first run left in the same variable.
    EXPECT_EQ(status, errAuthorizationSuccess);
}

TEST(PrivilegedRunner, InvalidOrFreedReferenceRunsNothing) {
    TemporaryFolder folder;
    const std::string marker = folder / "ran";
    DirectAuthorization services;
    AuthorizationRef freed = nullptr;
    ASSERT_EQ(services.create(&freed), errAuthorizationSuccess);
    // The pointer value is kept after the free, to be used below as a stale reference.
    ASSERT_EQ(services.free(freed, kAuthorizationFlagDestroyRights), errAuthorizationSuccess);
    int notAReference = 0;

    // Three kinds of bad reference: one already freed, a null one, and the address of an unrelated
    // int that create never gave out.
    for (AuthorizationRef reference :
         {freed, AuthorizationRef{nullptr}, reinterpret_cast<AuthorizationRef>(&notAReference)}) {
        OSStatus status = 0;
        EXPECT_EQ(runShellLineWithPrivileges(services, reference, "touch " + marker, status),
                  std::nullopt);
        // The status tells a bad reference apart from a refusal, which gives no output either.
        EXPECT_EQ(status, errAuthorizationInvalidRef);
    }
    // The file would exist if the shell had run for any of the three.
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Freeing twice is reported as an invalid reference too.
    EXPECT_EQ(services.free(freed, kAuthorizationFlagDefaults), errAuthorizationInvalidRef);
}

TEST(DirectAuthorization, ToolThatCannotStartGivesAFailureAndNoStream) {
    DirectAuthorization services;
    AuthorizationRef reference = nullptr;
    ASSERT_EQ(services.create(&reference), errAuthorizationSuccess);
    std::FILE* stream = nullptr;

    EXPECT_EQ(services.executeWithPrivileges(reference, "/nonexistent/tool",
                                             kAuthorizationFlagDefaults, nullptr, &stream),
              errAuthorizationToolExecuteFailure);
    // After a failed start the caller has no stream to close.
    EXPECT_EQ(stream, nullptr);
    // The failed attempt must not leave an uncollected child either.
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

}  // namespace
}  // namespace exec
