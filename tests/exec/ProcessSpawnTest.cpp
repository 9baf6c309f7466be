// Starting programs with their output on a pipe: arguments, failures to start, and what is left
// behind.
#include "exec/ProcessSpawn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/exec/ChildProcesses.h"
#include "tests/support/TemporaryFolder.h"

namespace exec {
namespace {

using testing::IsEmpty;

std::string readAll(int fd) {
    std::string bytes;
    char buffer[4096];
    ssize_t received;
    while ((received = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(received));
    }
    ::close(fd);
    return bytes;
}

// Both ways of starting a program, behind one call that gives the whole output.
enum class Spawn { Child, Orphan };

void PrintTo(Spawn spawn, std::ostream* out) {
    *out << (spawn == Spawn::Child ? "Child" : "Orphan");
}

std::optional<std::string> outputOf(Spawn spawn, const char* path, char* const* arguments) {
    if (spawn == Spawn::Child) {
        const auto child = spawnChildWithOutputPipe(path, arguments);
        if (!child) return std::nullopt;
        std::string output = readAll(child->outputFd);
        ::waitpid(child->pid, nullptr, 0);
        return output;
    }
    const auto fd = spawnOrphanWithOutputPipe(path, arguments);
    if (!fd) return std::nullopt;
    return readAll(*fd);
}

class ProcessSpawn : public testing::TestWithParam<Spawn> {};

TEST_P(ProcessSpawn, ProgramGetsItsPathAsNameAndTheArgumentsUnchanged) {
    char* arguments[] = {const_cast<char*>("-c"),   const_cast<char*>("printf '%s|' \"$0\" \"$@\""),
                         const_cast<char*>("zero"), const_cast<char*>("a b"),
                         const_cast<char*>(""),     nullptr};
    char* nameOnly[] = {const_cast<char*>("-c"), const_cast<char*>("printf %s \"$0\""), nullptr};

    EXPECT_EQ(outputOf(GetParam(), "/bin/sh", arguments), "zero|a b||");
    EXPECT_EQ(outputOf(GetParam(), "/bin/sh", nameOnly), "/bin/sh");
    EXPECT_EQ(outputOf(GetParam(), "/bin/echo", nullptr), "\n");
}

TEST_P(ProcessSpawn, ProgramThatCannotStartGivesNothingAndLeavesNothing) {
    testsupport::TemporaryFolder folder;
    std::ofstream(folder / "not-executable") << "#!/bin/sh\necho ran\n";
    const std::size_t descriptors = openDescriptorCount();

    for (const std::string& path :
         {folder / "missing-tool", folder / "not-executable", folder.path()}) {
        EXPECT_EQ(outputOf(GetParam(), path.c_str(), nullptr), std::nullopt) << path;
    }

    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Exec, ProcessSpawn, testing::Values(Spawn::Child, Spawn::Orphan),
                         [](const testing::TestParamInfo<Spawn>& info) {
                             return info.param == Spawn::Child ? "Child" : "Orphan";
                         });

TEST(ProcessSpawnChild, IsThisProcesssChildAndReportsItsExit) {
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>("echo $PPID; exit 7"), nullptr};

    const auto child = spawnChildWithOutputPipe("/bin/sh", arguments);

    ASSERT_TRUE(child);
    EXPECT_EQ(readAll(child->outputFd), std::to_string(::getpid()) + "\n");
    int status = 0;
    ASSERT_EQ(::waitpid(child->pid, &status, 0), child->pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
}

TEST(ProcessSpawnOrphan, IsNobodysChildAndLeavesNoZombie) {
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>("echo $PPID"), nullptr};
    const std::size_t descriptors = openDescriptorCount();

    for (int run = 0; run < 5; ++run) {
        const auto output = outputOf(Spawn::Orphan, "/bin/sh", arguments);
        ASSERT_TRUE(output);
        EXPECT_NE(*output, std::to_string(::getpid()) + "\n");
    }

    EXPECT_EQ(openDescriptorCount(), descriptors);
    EXPECT_THAT(zombieChildren(), IsEmpty());
}

}  // namespace
}  // namespace exec
