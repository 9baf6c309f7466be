// Processes that the daemon query lists, for tests inside a sandbox machine: the real daemon held
// at its first instruction, and namesakes of it that are not the daemon.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "foundation/FileContents.h"

namespace testsupport {

// A child process that ends with the object; -1 as its id when it could not be started.
class ListedProcess {
  public:
    // /usr/sbin/vpnd as root, stopped by its tracer (this process) right after its exec: it is
    // the daemon to every check and does nothing.
    static ListedProcess heldDaemon() {
        ListedProcess process;
        process.pid_ = ::fork();
        if (process.pid_ == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::execl("/usr/sbin/vpnd", "/usr/sbin/vpnd", nullptr);
            ::_exit(127);
        }
        int status = 0;
        if (process.pid_ < 0 || ::waitpid(process.pid_, &status, 0) != process.pid_ ||
            !WIFSTOPPED(status)) {
            process.pid_ = -1;
        }
        return process;
    }

    // Whether a namesake leads a session of its own, as the detached daemon does.
    enum class Session { inherited, own };

    // A copy of sleep named vpnd in `folder`, run by `user` (root when none is given); returned
    // once it runs under that name.
    static ListedProcess namesake(const std::filesystem::path& folder,
                                  const std::optional<std::string>& user = std::nullopt,
                                  Session session = Session::inherited) {
        namespace fs = std::filesystem;
        const fs::path program = folder / "vpnd";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        fs::permissions(folder,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::permissions(program,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const passwd* account = user ? ::getpwnam(user->c_str()) : nullptr;
        if (user && account == nullptr) return {};
        ListedProcess process;
        process.pid_ = ::fork();
        if (process.pid_ == 0) {
            if (session == Session::own) ::setsid();
            if (account != nullptr &&
                (::setgroups(0, nullptr) != 0 || ::setgid(account->pw_gid) != 0 ||
                 ::setuid(account->pw_uid) != 0)) {
                ::_exit(126);
            }
            ::execl(program.c_str(), "vpnd", "infinity", nullptr);
            ::_exit(127);
        }
        for (int look = 0; look < 500 && process.started() && !process.runsAsTheNamesake();
             ++look) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return process;
    }

    ListedProcess(ListedProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }
    ListedProcess& operator=(ListedProcess&&) = delete;
    ~ListedProcess() { stop(); }

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // Alive and not yet ended: neither killed nor a zombie.
    bool alive() const {
        if (pid_ <= 0) return false;
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    ListedProcess() = default;

    // Listed under the namesake's name only once the child has run its program.
    bool runsAsTheNamesake() const {
        return foundation::contentsOfFile("/proc/" + std::to_string(pid_) + "/comm") == "vpnd\n";
    }

    pid_t pid_ = -1;
};

}  // namespace testsupport
