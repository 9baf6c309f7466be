#include "machine/vpnd/ShortCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vpnd {

ShortCommand::ShortCommand(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (const int fd : {STDIN_FILENO, STDERR_FILENO}) {
        ::posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    }
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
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

int runShortCommand(const std::vector<std::string>& arguments, const std::string& output) {
    return ShortCommand(arguments, output).wait();
}

}  // namespace vpnd
