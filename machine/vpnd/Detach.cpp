#include "machine/vpnd/Detach.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace vpnd {

namespace {

[[noreturn]] void throwSystemError(const char* step) {
    throw std::system_error(errno, std::generic_category(), step);
}

// Closes every descriptor above standard error except those `kept`.
void closeDescriptorsExcept(std::vector<int> kept) {
    std::sort(kept.begin(), kept.end());
    unsigned first = STDERR_FILENO + 1;
    for (const int fd : kept) {
        const auto keptFd = static_cast<unsigned>(fd);
        if (keptFd > first) ::close_range(first, keptFd - 1, 0);
        first = std::max(first, keptFd + 1);
    }
    ::close_range(first, ~0U, 0);
}

// Reads one byte; answers what read(2) answered.
ssize_t readByte(int fd, char& byte) {
    ssize_t received;
    do {
        received = ::read(fd, &byte, 1);
    } while (received < 0 && errno == EINTR);
    return received;
}

// Waits for the daemon's notice and then for the end of the notice pipe, so that this process
// (and with it the caller's shell) ends only once no process of the daemon holds anything it
// inherited from the caller; exits 0 then, or with the daemon's own status when the daemon ended
// without a notice.
[[noreturn]] void exitOnceReady(pid_t daemon, int noticeFd) {
    char notice = 0;
    if (readByte(noticeFd, notice) == 1) {
        while (readByte(noticeFd, notice) > 0) {
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(daemon, &status, 0) < 0 && errno == EINTR) {
    }
    ::_exit(WIFEXITED(status) && WEXITSTATUS(status) != 0 ? WEXITSTATUS(status) : 1);
}

}  // namespace

void openMissingStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

ReadinessNotice::ReadinessNotice(ReadinessNotice&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

ReadinessNotice::~ReadinessNotice() {
    if (fd_ >= 0) ::close(fd_);
}

void ReadinessNotice::announce() {
    const char notice = 1;
    while (::write(fd_, &notice, 1) < 0 && errno == EINTR) {
    }
    ::close(std::exchange(fd_, -1));
}

ReadinessNotice detachFromCaller(int logFd) {
    // Close-on-exec: a program the daemon starts never holds the notice, so it cannot keep the
    // caller waiting.
    int notice[2];
    if (::pipe2(notice, O_CLOEXEC) != 0) throwSystemError("pipe");
    const pid_t daemon = ::fork();
    if (daemon < 0) throwSystemError("fork");
    if (daemon > 0) {
        ::close(notice[1]);
        exitOnceReady(daemon, notice[0]);
    }
    ReadinessNotice readiness(notice[1]);
    ::close(notice[0]);
    if (::setsid() < 0) throwSystemError("setsid");
    if (::chdir("/") != 0) throwSystemError("chdir /");
    const int null = ::open("/dev/null", O_RDONLY);
    if (null < 0) throwSystemError("/dev/null");
    if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(logFd, STDOUT_FILENO) < 0 ||
        ::dup2(logFd, STDERR_FILENO) < 0) {
        throwSystemError("dup2");
    }
    closeDescriptorsExcept({logFd, notice[1]});
    return readiness;
}

}  // namespace vpnd
