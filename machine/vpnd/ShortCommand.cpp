#include "machine/vpnd/ShortCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vpnd {

ShortCommand::ShortCommand(const std::vector<std::string>& arguments, int outputFd) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    if (outputFd >= 0) ::posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    const int error = ::posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) status_ = -1;
}

ShortCommand::~ShortCommand() {
    if (status_) return;
    ::kill(pid_, SIGKILL);
    wait();
}

std::optional<int> ShortCommand::status() { return status_ ? status_ : reap(WNOHANG); }

int ShortCommand::wait() { return status_ ? *status_ : *reap(0); }

std::optional<int> ShortCommand::reap(int options) {
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
    }
    if (reaped == 0) return std::nullopt;
    status_ = reaped == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
}

int runShortCommand(const std::vector<std::string>& arguments) {
    return ShortCommand(arguments).wait();
}

std::optional<std::string> shortCommandOutput(const std::vector<std::string>& arguments) {
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) return std::nullopt;
    ShortCommand command(arguments, output[1]);
    ::close(output[1]);
    std::string text;
    char buffer[4096];
    ssize_t received;
    while ((received = ::read(output[0], buffer, sizeof buffer)) != 0) {
        if (received < 0 && errno == EINTR) continue;
        if (received < 0) break;
        text.append(buffer, static_cast<std::size_t>(received));
    }
    ::close(output[0]);
    if (command.wait() != 0) return std::nullopt;
    return text;
}

}  // namespace vpnd
