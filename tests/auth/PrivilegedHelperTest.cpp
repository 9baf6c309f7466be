// The built privileged helper, started as the application starts it and otherwise: it serves its
// private channel only, and a tool it runs gets none of the helper's own surroundings.
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "exec/privileged-helper/Channel.h"
#include "tests/support/TemporaryFolder.h"

namespace authtest {
namespace {

// A variable of the process that starts the helper: as pkexec would pass one on to it.
constexpr const char* kStarterVariable = "QUILLON_STARTER_SECRET=from-the-application";

// The built helper with `input` and `output` as its standard input and output, run in `folder`.
pid_t startHelper(int input, int output, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char* argv[] = {const_cast<char*>(QUILLON_PRIVILEGED_HELPER), nullptr};
    char* environment[] = {const_cast<char*>(kStarterVariable),
                           const_cast<char*>("PATH=/usr/local/bin:/usr/bin:/bin"), nullptr};
    pid_t helper = -1;
    const int error = ::posix_spawn(&helper, argv[0], &actions, nullptr, argv, environment);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? helper : -1;
}

int exitStatusOf(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readToEnd(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t count;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(count));
    return text;
}

// The descriptors a case hands the helper as its standard input and output, and every
// descriptor this side holds, its own end of the channel first; all are closed before the helper
// is waited for, so that a helper that serves sees the end of its channel instead of waiting for
// a request.
struct Ends {
    int input = -1;
    int output = -1;
    std::vector<int> all;
};

Ends devNull() {
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    return {fd, fd, {fd}};
}

Ends socketPair(int type) {
    int pair[2];
    if (::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, pair) != 0) return {};
    return {pair[1], pair[1], {pair[0], pair[1]}};
}

Ends streamSocketPair() { return socketPair(SOCK_STREAM); }
Ends datagramSocketPair() { return socketPair(SOCK_DGRAM); }

Ends unixSocketAndPipe() {
    int pair[2];
    int pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    return {pair[1], pipe[1], {pair[0], pair[1], pipe[0], pipe[1]}};
}

// A TCP connection over the loopback interface, its accepted end as both.
Ends loopbackConnection() {
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int connecting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 1) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::connect(connecting, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        return {};
    }
    const int accepted = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    return {accepted, accepted, {listening, connecting, accepted}};
}

struct ChannelCase {
    const char* name;
    Ends (*ends)();
    bool serves;
};

void PrintTo(const ChannelCase& channel, std::ostream* out) { *out << channel.name; }

class HelperStartedOn : public ::testing::TestWithParam<ChannelCase> {};

// Served: the helper greets, then ends with its channel. Refused: it leaves with exit status 2.
TEST_P(HelperStartedOn, ServesOneUnixStreamSocketAsBothAndRefusesAnythingElse) {
    testsupport::TemporaryFolder folder;
    const Ends ends = GetParam().ends();
    ASSERT_GE(ends.input, 0);
    ASSERT_GE(ends.output, 0);
    const pid_t helper = startHelper(ends.input, ends.output, folder.path());
    ASSERT_GT(helper, 0);
    if (GetParam().serves) {
        const auto greeting = exec::helper::receiveReply(ends.all.front());
        ASSERT_TRUE(greeting.has_value());
        EXPECT_EQ(greeting->error, 0);
    }
    for (int fd : ends.all) ::close(fd);
    EXPECT_EQ(exitStatusOf(helper), GetParam().serves ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelperStartedOn,
    ::testing::Values(ChannelCase{"UnixStreamSocketPair", streamSocketPair, true},
                      ChannelCase{"DevNull", devNull, false},
                      ChannelCase{"UnixSocketInPipeOut", unixSocketAndPipe, false},
                      ChannelCase{"LoopbackTcpConnection", loopbackConnection, false},
                      ChannelCase{"UnixDatagramSocketPair", datagramSocketPair, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The helper on its channel, as the application starts it.
class HelperOnItsChannel : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        pid = startHelper(ends[1], ends[1], folder.path());
        ASSERT_GT(pid, 0);
        ::close(ends[1]);
        ends[1] = -1;
        const auto greeting = exec::helper::receiveReply(ends[0]);
        ASSERT_TRUE(greeting.has_value());
        EXPECT_EQ(greeting->error, 0);
        EXPECT_EQ(greeting->outputFd, -1);
    }
    void TearDown() override {
        for (int end : ends) {
            if (end >= 0) ::close(end);
        }
        if (pid > 0) {
            EXPECT_EQ(exitStatusOf(pid), 0) << "the helper did not end with its channel";
        }
    }

    // The tool's whole output; nullopt when the helper sent no output descriptor.
    std::optional<std::string> run(const std::vector<std::string>& toolAndArguments,
                                   int* error = nullptr) {
        if (!exec::helper::sendRequest(ends[0], toolAndArguments)) return std::nullopt;
        const auto reply = exec::helper::receiveReply(ends[0]);
        if (!reply) return std::nullopt;
        if (error != nullptr) *error = reply->error;
        if (reply->outputFd < 0) return std::nullopt;
        outputClosedOnExec = (::fcntl(reply->outputFd, F_GETFD) & FD_CLOEXEC) != 0;
        std::string output = readToEnd(reply->outputFd);
        ::close(reply->outputFd);
        return output;
    }

    // The helper's own working folder, not the tool's.
    testsupport::TemporaryFolder folder;
    int ends[2] = {-1, -1};
    pid_t pid = -1;
    bool outputClosedOnExec = false;
};

TEST_F(HelperOnItsChannel, TheToolGetsNoChannelNoInheritedEnvironmentAndTheRootFolder) {
    EXPECT_EQ(run({"/usr/bin/readlink", "/proc/self/fd/0", "/proc/self/cwd"}), "/dev/null\n/\n");
    EXPECT_EQ(run({"/usr/bin/env"}), "PATH=/usr/bin:/bin:/usr/sbin:/sbin\n");
}

// The application reads the output in this process, which starts other programs meanwhile.
TEST_F(HelperOnItsChannel, TheOutputReachesTheApplicationCloseOnExec) {
    ASSERT_TRUE(run({"/bin/true"}).has_value());
    EXPECT_TRUE(outputClosedOnExec);
}

// Resolved against some working folder, a relative path would be a program of anyone's choosing.
TEST_F(HelperOnItsChannel, AToolWithoutAnAbsolutePathIsRefusedAndNothingRuns) {
    const std::string marker = folder / "ran";
    for (const std::string tool : {"bin/sh", "sh", ""}) {
        int error = 0;
        EXPECT_EQ(run({tool, "-c", "touch " + marker}, &error), std::nullopt) << tool;
        EXPECT_EQ(error, EINVAL) << tool;
    }
    EXPECT_TRUE(folder.entries().empty());
}

}  // namespace
}  // namespace authtest
