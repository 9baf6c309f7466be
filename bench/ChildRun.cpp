/*
 * Spawns a program with its standard output on a pipe, reads the pipe to its end, then reaps the
 * program, taking exit status and memory use from the same wait. Both times count from one clock
 * reading just before the spawn.
 */
#include "bench/ChildRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

#include "bench/Timing.h"
#include "foundation/FileContents.h"

extern char** environ;

namespace bench {

namespace {

// posix_spawn's file actions that put the write end of a pipe on standard output; both ends are
// close-on-exec, so the program keeps only its standard output.
class OutputToPipe {
  public:
    explicit OutputToPipe(int writeEnd) {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawn_file_actions_adddup2(&actions_, writeEnd, STDOUT_FILENO);
    }
    ~OutputToPipe() { ::posix_spawn_file_actions_destroy(&actions_); }
    OutputToPipe(const OutputToPipe&) = delete;
    OutputToPipe& operator=(const OutputToPipe&) = delete;

    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildRun runToExit(const std::vector<std::string>& command, char* const* environment) {
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    // `command` must not be empty. Its first entry is used as a path, with no search of PATH.
    const std::string& program = command.front();

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const OutputToPipe actions(pipe[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, program.c_str(), actions.get(), nullptr,
                                      arguments.data(), environment ? environment : environ);
    ::close(pipe[1]);
    // posix_spawn returns the error number itself; on failure there is no child to wait for.
    if (spawned != 0) {
        ::close(pipe[0]);
        throw std::runtime_error("cannot start " + program);
    }
    ChildRun run{};
    // Read before waiting: a program that fills the pipe would block and never exit. The end comes
    // once every copy of the write end is closed, this process's own included, so a background
    // process that keeps the output delays it past the program's exit.
    const std::optional<std::string> output = foundation::readToEnd(pipe[0]);
    ::close(pipe[0]);
    run.secondsToEndOfOutput = secondsSince(start);
    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
    }
    run.secondsToExit = secondsSince(start);
    // Checked only after the wait, so that a failed read leaves no zombie.
    if (!output) throw std::runtime_error("cannot read the output of " + program);
    run.output = *output;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(program + " did not exit cleanly");
    }
    // Linux gives kilobytes here: the largest single process among the program and the descendants
    // it waited for, not their sum.
    run.peakResidentKilobytes = usage.ru_maxrss;
    return run;
}

}  // namespace bench
