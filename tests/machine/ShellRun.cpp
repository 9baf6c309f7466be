#include "tests/machine/ShellRun.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "exec/ProcessSpawn.h"

namespace machine_test {

namespace {

using Clock = std::chrono::steady_clock;

int remainingMillis(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Reads until end of file or the deadline; true on end of file.
bool readUntilEnd(int fd, std::string& output, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, remainingMillis(deadline));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        char buffer[4096];
        const ssize_t received = ::read(fd, buffer, sizeof buffer);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return received == 0;
        output.append(buffer, static_cast<std::size_t>(received));
    }
}

}  // namespace

ShellRun runShell(const std::string& line, std::chrono::milliseconds patience) {
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>(line.c_str()), nullptr};
    const auto child = exec::spawnChildWithOutputPipe("/bin/sh", arguments);
    if (!child) return {false, "", -1};
    ShellRun run{false, "", -1};
    run.outputEnded = readUntilEnd(child->outputFd, run.output, Clock::now() + patience);
    ::close(child->outputFd);
    const auto status = waitForEnd(child->pid, patience);
    if (!status) {
        ::kill(child->pid, SIGKILL);
        run.status = waitForEnd(child->pid).value_or(-1);
    } else {
        run.status = *status;
    }
    return run;
}

int exitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

void adoptOrphans() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

std::optional<int> waitForEnd(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) return status;
        // ECHILD: an orphan not adopted yet (its parent is still exiting); try again.
        if (ended < 0 && errno != EINTR && errno != ECHILD) return std::nullopt;
        if (Clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(10ms);
    }
}

bool waitUntilGone(pid_t pid, std::chrono::milliseconds patience) {
    const auto deadline = Clock::now() + patience;
    while (!(::kill(pid, 0) != 0 && errno == ESRCH)) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace machine_test
