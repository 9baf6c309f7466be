#include "exec/ProcessSpawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace exec {

namespace {

// The argument vector of execv: the program's path, then the given arguments.
std::vector<char*> argumentVector(const char* path, char* const* arguments) {
    std::vector<char*> argv{const_cast<char*>(path)};
    for (char* const* argument = arguments; argument != nullptr && *argument != nullptr;
         ++argument) {
        argv.push_back(*argument);
    }
    argv.push_back(nullptr);
    return argv;
}

// Runs in the forked child: only async-signal-safe calls. Sends errno down `errorFd` (close on
// exec) when the program cannot be started, so the parent learns of it.
[[noreturn]] void execInChild(const char* path, char* const* argv, int outputFd, int errorFd) {
    // When this process was started with its standard output closed, the pipe may already be
    // descriptor 1; then only its close-on-exec flag must go.
    const bool onStdout = outputFd == STDOUT_FILENO ? ::fcntl(outputFd, F_SETFD, 0) == 0
                                                    : ::dup2(outputFd, STDOUT_FILENO) >= 0;
    if (onStdout) {
        if (outputFd != STDOUT_FILENO) ::close(outputFd);
        ::execv(path, argv);
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t sent = ::write(errorFd, &error, sizeof error);
    ::_exit(127);
}

// True when the child reported, through the error pipe, that the exec failed.
bool execFailed(int errorReadFd) {
    int error = 0;
    ssize_t received;
    do {
        received = ::read(errorReadFd, &error, sizeof error);
    } while (received < 0 && errno == EINTR);
    ::close(errorReadFd);
    return received > 0;
}

struct Pipes {
    int output[2];
    int error[2];
};

std::optional<Pipes> makePipes() {
    Pipes pipes{};
    if (::pipe2(pipes.output, O_CLOEXEC) != 0) return std::nullopt;
    if (::pipe2(pipes.error, O_CLOEXEC) != 0) {
        ::close(pipes.output[0]);
        ::close(pipes.output[1]);
        return std::nullopt;
    }
    return pipes;
}

void closeAll(const Pipes& pipes) {
    for (int fd : {pipes.output[0], pipes.output[1], pipes.error[0], pipes.error[1]}) ::close(fd);
}

void waitFor(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::optional<ChildProcess> spawnChildWithOutputPipe(const char* path, char* const* arguments) {
    const std::vector<char*> argv = argumentVector(path, arguments);
    const auto pipes = makePipes();
    if (!pipes) return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        closeAll(*pipes);
        return std::nullopt;
    }
    if (pid == 0) execInChild(path, argv.data(), pipes->output[1], pipes->error[1]);
    ::close(pipes->output[1]);
    ::close(pipes->error[1]);
    if (execFailed(pipes->error[0])) {
        ::close(pipes->output[0]);
        waitFor(pid);
        return std::nullopt;
    }
    return ChildProcess{pipes->output[0], pid};
}

std::optional<int> spawnOrphanWithOutputPipe(const char* path, char* const* arguments) {
    const std::vector<char*> argv = argumentVector(path, arguments);
    const auto pipes = makePipes();
    if (!pipes) return std::nullopt;
    const pid_t intermediate = ::fork();
    if (intermediate < 0) {
        closeAll(*pipes);
        return std::nullopt;
    }
    if (intermediate == 0) {
        // The intermediate child forks the program and leaves at once, so the program is
        // re-parented to init, which reaps it.
        const pid_t program = ::fork();
        if (program == 0) execInChild(path, argv.data(), pipes->output[1], pipes->error[1]);
        ::_exit(program < 0 ? 127 : 0);
    }
    ::close(pipes->output[1]);
    ::close(pipes->error[1]);
    int status = 0;
    while (::waitpid(intermediate, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ::close(pipes->error[0]);
        ::close(pipes->output[0]);
        return std::nullopt;
    }
    if (execFailed(pipes->error[0])) {
        ::close(pipes->output[0]);
        return std::nullopt;
    }
    return pipes->output[0];
}

}  // namespace exec
