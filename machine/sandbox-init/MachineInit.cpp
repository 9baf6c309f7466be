// The life of a sandbox machine's PID 1: boot, reap every process, shut down on request.
#include "machine/sandbox-init/MachineInit.h"
#include "machine/sandbox-init/ChildStart.h"
#include "machine/sandbox-init/SystemServices.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sandbox {
namespace {

// How long the processes of a machine being shut down have to end before they are killed.
constexpr time_t kShutdownGraceSeconds = 5;

sigset_t signalSet(std::initializer_list<int> signals) {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals) sigaddset(&set, signal);
    return set;
}

// Everything this process inherited beyond the standard streams and the ready line is the
// business of whoever started the machine, not of the processes in it.
void closeInheritedFds(const std::optional<int>& readyFd) {
    if (!readyFd) {
        close_range(3, ~0U, 0);
        return;
    }
    if (*readyFd > 3) close_range(3, static_cast<unsigned>(*readyFd) - 1, 0);
    close_range(static_cast<unsigned>(*readyFd) + 1, ~0U, 0);
    fcntl(*readyFd, F_SETFD, FD_CLOEXEC);
}

void announceReady(const std::optional<int>& readyFd) {
    if (!readyFd) return;
    constexpr char kReady[] = "ready\n";
    if (write(*readyFd, kReady, sizeof kReady - 1) < 0)
        say("cannot report readiness: %s", std::strerror(errno));
    close(*readyFd);
}

void reportBootCommandEnd(const char* name, int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        say("%s exited with status %d", name, WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        say("%s was killed by signal %d", name, WTERMSIG(status));
    }
}

// Reaps every child that has ended. Returns false once no child is left at all; `ended` receives
// the status of `watched` when it was among them.
bool reapEnded(pid_t watched, std::optional<int>& ended) {
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid == 0) return true;
        if (pid < 0) return errno != ECHILD;
        if (pid == watched) ended = status;
    }
}

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Asks every process of the machine to end, kills those still there after the grace period, and
// reaps them all.
int shutDown() {
    say("shutting down");
    kill(-1, SIGTERM);
    const sigset_t childEnded = signalSet({SIGCHLD});
    const time_t deadline = monotonicNow().tv_sec + kShutdownGraceSeconds;
    std::optional<int> unused;
    while (reapEnded(-1, unused)) {
        const timespec now = monotonicNow();
        if (now.tv_sec >= deadline) break;
        const timespec remaining{deadline - now.tv_sec, 0};
        sigtimedwait(&childEnded, nullptr, &remaining);
    }
    kill(-1, SIGKILL);
    while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
    return 0;
}

}  // namespace

int runMachine(const BootPlan& plan) {
    // The signals are taken one at a time from a blocked set, so none is lost between two waits;
    // a blocked signal also reaches PID 1 from outside its namespace without a handler.
    const sigset_t handled = signalSet({SIGCHLD, SIGTERM, SIGINT, SIGHUP});
    sigset_t original;
    sigprocmask(SIG_BLOCK, &handled, &original);
    closeInheritedFds(plan.readyFd);
    if (plan.systemServices) startSystemServices(original);

    const pid_t boot = plan.bootCommand ? startChild(plan.bootCommand, original) : -1;
    bool booting = boot > 0;
    if (!booting) announceReady(plan.readyFd);

    for (;;) {
        const int signal = sigwaitinfo(&handled, nullptr);
        if (signal == SIGTERM || signal == SIGINT || signal == SIGHUP) return shutDown();
        if (signal != SIGCHLD) continue;
        std::optional<int> bootStatus;
        reapEnded(boot, bootStatus);
        if (booting && bootStatus) {
            reportBootCommandEnd(plan.bootCommand[0], *bootStatus);
            announceReady(plan.readyFd);
            booting = false;
        }
    }
}

}  // namespace sandbox
