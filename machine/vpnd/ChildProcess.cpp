#include "machine/vpnd/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

namespace vpnd {

namespace {

// What the child does between the clone and the program: only async-signal-safe calls.
// `parentAlive` reaches its end only when the daemon has died: from then on PR_SET_PDEATHSIG
// covers it. `execFailure` is told errno when the program cannot be run.
[[noreturn]] void becomeProgram(char* const* argv, int outputFd, int parentAlive, int execFailure,
                                const sigset_t& mask, int stopSignal) {
    // The stop signal, so that a daemon ends as on a stop and tells its clients; the daemon's
    // guardian kills one that takes too long.
    ::prctl(PR_SET_PDEATHSIG, stopSignal);
    pollfd parent{parentAlive, POLLIN, 0};
    if (::poll(&parent, 1, 0) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0 ||
        ::dup2(outputFd, STDERR_FILENO) < 0) {
        ::_exit(127);
    }
    // Only the pipe that reports a failed exec stays open, closed by the exec itself.
    if (execFailure > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, execFailure - 1, 0);
    ::close_range(execFailure + 1, ~0U, 0);
    for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
    // Once the daemon has died nobody reads the output: a write must fail, not end the program
    // before it has said goodbye to its clients.
    ::signal(SIGPIPE, SIG_IGN);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    ::execv(argv[0], argv);
    const int error = errno;
    [[maybe_unused]] const ssize_t told = ::write(execFailure, &error, sizeof error);
    ::_exit(127);
}

struct Pipe {
    Pipe() {
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw std::system_error(errno, std::generic_category(), "pipe");
        }
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (ends[end] >= 0) ::close(ends[end]);
        ends[end] = -1;
    }
    int release(int end) { return std::exchange(ends[end], -1); }
    int ends[2];
};

}  // namespace

ChildProcess::ChildProcess(std::string name, const std::vector<std::string>& arguments,
                           const sigset_t& childMask, int stopSignal)
    : name_(std::move(name)), stopSignal_(stopSignal) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    Pipe output;
    Pipe parentAlive;
    Pipe execFailure;
    // A fork into a new PID namespace: glibc's clone() wrapper would want a stack of its own.
    const long pid = ::syscall(SYS_clone, CLONE_NEWPID | SIGCHLD, nullptr, nullptr, nullptr, 0);
    if (pid == 0) {
        ::close(parentAlive.ends[1]);
        becomeProgram(argv.data(), output.ends[1], parentAlive.ends[0], execFailure.ends[1],
                      childMask, stopSignal);
    }
    if (pid < 0) throw std::system_error(errno, std::generic_category(), "start " + name_);
    pid_ = static_cast<pid_t>(pid);
    output.closeEnd(1);
    execFailure.closeEnd(1);
    int error = 0;
    ssize_t told;
    while ((told = ::read(execFailure.ends[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    if (told > 0) {
        stop(0);
        throw std::system_error(error, std::generic_category(), "run " + arguments.front());
    }
    output_ = output.release(0);
    ::fcntl(output_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    if (!ended_) stop(0);
    closeOutput();
}

void ChildProcess::closeOutput() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
}

bool ChildProcess::reap() {
    if (ended_) return true;
    const pid_t reaped = ::waitpid(pid_, &status_, WNOHANG);
    ended_ = reaped == pid_ || (reaped < 0 && errno == ECHILD);
    return ended_;
}

std::string ChildProcess::howItEnded() const {
    if (WIFEXITED(status_)) return "exited with status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_))
        return std::string("was killed by ") + ::sigabbrev_np(WTERMSIG(status_));
    return "ended";
}

void ChildProcess::stop(int graceMilliseconds) {
    if (reap()) return;
    ::kill(pid_, graceMilliseconds > 0 ? stopSignal_ : SIGKILL);
    // A process descriptor tells when it has ended without a wait loop on SIGCHLD.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (handle >= 0 && graceMilliseconds > 0) {
        pollfd ended{handle, POLLIN, 0};
        while (::poll(&ended, 1, graceMilliseconds) < 0 && errno == EINTR) {
        }
    }
    if (handle >= 0) ::close(handle);
    if (!reap()) ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    ended_ = true;
}

}  // namespace vpnd
