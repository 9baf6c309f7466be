// Starting programs with their output on a pipe: arguments, failures to start, and what is left
// behind.
#include "exec/ProcessSpawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/exec/ChildProcesses.h"
#include "tests/support/TemporaryFolder.h"

namespace exec {
namespace {

using testing::IsEmpty;

// Starts a program through spawnOrphanWithOutputPipe and reads the returned descriptor to its end;
// nothing means that the program could not start. The caller owns that descriptor, so it is closed
// here, which the descriptor counts in the tests rely on. The tests use this to check arguments,
// missing standard streams, failed starts and leftover zombies.
std::optional<std::string> outputOf(const char* path, char* const* arguments) {
    const auto fd = spawnOrphanWithOutputPipe(path, arguments);
    if (!fd) return std::nullopt;
    std::string bytes;
    char buffer[4096];
    ssize_t received;
    while ((received = ::read(*fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(received));
    }
    ::close(*fd);
    return bytes;
}

TEST(ProcessSpawn, ProgramGetsItsPathAsNameAndTheArgumentsUnchanged) {
    // After -c and the script, the shell takes the next word as $0 and the rest as "$@". The
    // printf format repeats for each word, giving "zero|", "a b|" and "|" for the empty one.
    char* arguments[] = {const_cast<char*>("-c"),   const_cast<char*>("printf '%s|' \"$0\" \"$@\""),
                         const_cast<char*>("zero"), const_cast<char*>("a b"),
                         const_cast<char*>(""),     nullptr};
    // With no word after the script, $0 is the name the program was started with.
    char* nameOnly[] = {const_cast<char*>("-c"), const_cast<char*>("printf %s \"$0\""), nullptr};

    EXPECT_EQ(outputOf("/bin/sh", arguments), "zero|a b||");
    EXPECT_EQ(outputOf("/bin/sh", nameOnly), "/bin/sh");
    EXPECT_EQ(outputOf("/bin/echo", nullptr), "\n");
}

TEST(ProcessSpawn, OutputArrivesWhenThisProcessHasNoStandardStreams) {
    // The pipe's writing end then takes descriptor 1, which must reach the program as its output.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>("printf seen"), nullptr};
        ::_exit(outputOf("/bin/sh", arguments) == "seen" ? 0 : 1);
    }
    // Waiting also collects the child, which would otherwise show up as a zombie in the tests that
    // look for them.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessSpawn, ProgramThatCannotStartGivesNothingAndLeavesNothing) {
    testsupport::TemporaryFolder folder;
    // The temporary stream closes at the end of this statement, so it is not in the count taken
    // next. The file is created without an execute bit, which even root needs to run it.
    std::ofstream(folder / "not-executable") << "#!/bin/sh\necho ran\n";
    const std::size_t descriptors = openDescriptorCount();

    for (const std::string& path :
         {folder / "missing-tool", folder / "not-executable", folder.path()}) {
        EXPECT_EQ(outputOf(path.c_str(), nullptr), std::nullopt) << path;
    }

    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

TEST(ProcessSpawn, ProgramIsNobodysChildAndLeavesNoZombie) {
    // The shell prints its parent's id, which must not be this process.
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>("echo $PPID"), nullptr};
    const std::size_t descriptors = openDescriptorCount();

    // Repeated runs make a descriptor or zombie left by each one add up.
    for (int run = 0; run < 5; ++run) {
        const auto output = outputOf("/bin/sh", arguments);
        ASSERT_TRUE(output);
        EXPECT_NE(*output, std::to_string(::getpid()) + "\n");
    }

    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

}  // namespace
}  // namespace exec
