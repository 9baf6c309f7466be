#include "machine/vpnd/Guardian.h"

#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>

#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/HostChanges.h"
#include "machine/vpnd/LiveSessions.h"
#include "machine/vpnd/RuntimeFolder.h"
#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServerMarks.h"

namespace vpnd {

namespace {

// The application's stop waits two seconds for the daemon to leave the process list: the
// daemons' own ends must fit well within them.
constexpr auto kDaemonsGrace = std::chrono::milliseconds(1000);
constexpr auto kDaemonsPollPause = std::chrono::milliseconds(10);

// The processes whose parent is this one, but `daemon`: the daemons the killed daemon ran,
// which came to this process as their subreaper.
std::vector<pid_t> adoptedDaemons(pid_t daemon) {
    std::vector<pid_t> adopted;
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return adopted;
    while (const dirent* entry = ::readdir(processes)) {
        const std::string name = entry->d_name;
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream status("/proc/" + name + "/stat");
        std::string stat;
        std::getline(status, stat);
        // "pid (comm) state ppid ...": the command name may hold blanks and parentheses.
        const auto end = stat.rfind(')');
        if (end == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        std::istringstream(stat.substr(end + 1)) >> state >> parent;
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (parent == ::getpid() && pid != daemon) adopted.push_back(pid);
    }
    ::closedir(processes);
    return adopted;
}

// Reaps the adopted daemons that have ended; answers those still running.
std::vector<pid_t> reapEnded(const std::vector<pid_t>& adopted) {
    std::vector<pid_t> running;
    for (const pid_t pid : adopted) {
        if (::waitpid(pid, nullptr, WNOHANG) == 0) running.push_back(pid);
    }
    return running;
}

void endAdoptedDaemons(pid_t daemon) {
    const auto deadline = std::chrono::steady_clock::now() + kDaemonsGrace;
    std::vector<pid_t> running = reapEnded(adoptedDaemons(daemon));
    while (!running.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kDaemonsPollPause);
        running = reapEnded(adoptedDaemons(daemon));
    }
    for (const pid_t pid : running) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

[[noreturn]] void guard(pid_t daemon, const GuardedServer& server) {
    ::prctl(PR_SET_NAME, "vpnguard");
    ::close_range(STDERR_FILENO + 1, ~0U, 0);
    siginfo_t end{};
    while (::waitid(P_PID, static_cast<id_t>(daemon), &end, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    int status = 0;
    if (end.si_code == CLD_EXITED) {
        ::waitpid(daemon, &status, 0);
        ::_exit(WEXITSTATUS(status));
    }
    const RuntimeLayout layout{server.runtimeFolder};
    endAdoptedDaemons(daemon);
    HostChanges::undoForKilledServer(layout);
    const std::vector<std::string> sessionsDown = LiveSessions::keptIn(layout.liveSessions());
    RuntimeFolder::removeFolder(server.runtimeFolder);
    // The application's stop removes the log once the daemon has gone: a log already removed is
    // not made again.
    if (const auto log = DaemonLog::openExisting(server.logFile, daemon)) {
        log->line(std::string("killed by ") + ::sigabbrev_np(end.si_status) +
                  ": its daemons are stopped and the machine is put back");
        markServerStopped(*log, sessionsDown);
    }
    ::waitpid(daemon, &status, 0);
    ::_exit(128 + end.si_status);
}

}  // namespace

void startGuardian(const GuardedServer& server) {
    // The daemons the daemon runs come to the guardian when it dies, to be waited for.
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        throw std::system_error(errno, std::generic_category(), "PR_SET_CHILD_SUBREAPER");
    }
    const pid_t daemon = ::fork();
    if (daemon < 0) throw std::system_error(errno, std::generic_category(), "fork");
    if (daemon > 0) guard(daemon, server);
    if (::setsid() < 0) throw std::system_error(errno, std::generic_category(), "setsid");
}

}  // namespace vpnd
