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

// Waits for the daemon's notice; exits 0 on it, or with the daemon's own status when the
// daemon ended without one.
[[noreturn]] void exitOnceReady(pid_t daemon, int noticeFd) {
    char notice = 0;
    ssize_t received;
    do {
        received = ::read(noticeFd, &notice, 1);
    } while (received < 0 && errno == EINTR);
    if (received == 1) ::_exit(0);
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
    int notice[2];
    if (::pipe(notice) != 0) throwSystemError("pipe");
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
