#include "exec/ProcessSpawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

extern char** environ;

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

// Starts a program whose parent is a short-lived intermediate process, so that it is handed to
// init at once. The intermediate shares this process's memory (CLONE_VM) on a stack of its own,
// and this process is suspended while it runs (CLONE_VFORK): no copy of the address space is
// made, which a fork of a large program, such as the application with Qt loaded, makes costly.
// It only calls posix_spawn, which starts the program the same way, and leaves.
class OrphanLaunch {
  public:
    OrphanLaunch(const char* path, char* const* argv, int outputFd) : path_(path), argv_(argv) {
        ::posix_spawn_file_actions_init(&actions_);
        // The program's standard output; every other descriptor of the pipes is close-on-exec.
        ::posix_spawn_file_actions_adddup2(&actions_, outputFd, STDOUT_FILENO);
        ::posix_spawnattr_init(&attributes_);
    }
    ~OrphanLaunch() {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    OrphanLaunch(const OrphanLaunch&) = delete;
    OrphanLaunch& operator=(const OrphanLaunch&) = delete;

    // True when the program was started.
    bool run() {
        // No signal handler of this process may run in the intermediate; the program gets this
        // process's signal mask, as a forked child would.
        sigset_t all;
        sigset_t previous;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &previous);
        ::posix_spawnattr_setsigmask(&attributes_, &previous);
        ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK);

        const std::unique_ptr<char[]> stack(new char[kIntermediateStackSize]);
        const pid_t intermediate =
            ::clone(&OrphanLaunch::intermediate, stack.get() + kIntermediateStackSize,
                    CLONE_VM | CLONE_VFORK | SIGCHLD, this);
        ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        if (intermediate < 0) return false;
        waitFor(intermediate);
        return spawnError_ == 0;
    }

  private:
    static constexpr std::size_t kIntermediateStackSize = 256 * 1024;

    static int intermediate(void* self) {
        auto& launch = *static_cast<OrphanLaunch*>(self);
        pid_t program = 0;
        launch.spawnError_ = ::posix_spawn(&program, launch.path_, &launch.actions_,
                                           &launch.attributes_, launch.argv_, environ);
        return 0;
    }

    const char* path_;
    char* const* argv_;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
    int spawnError_ = 0;
};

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
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
    OrphanLaunch launch(path, argv.data(), output[1]);
    const bool started = launch.run();
    ::close(output[1]);
    if (!started) {
        ::close(output[0]);
        return std::nullopt;
    }
    return output[0];
}

}  // namespace exec
