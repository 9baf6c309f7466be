#include "machine/vpnd/DaemonLog.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "foundation/OctalEscape.h"

namespace vpnd {

namespace {

constexpr mode_t kLogMode = 0640;

// The log may have been made by another hand (the application's touch gives 0644): whoever
// made it, it ends up root:admin 0640. Without an admin group (a bare host) the group stays.
void restrictToAdministrators(int fd) {
    const group* admin = ::getgrnam("admin");
    [[maybe_unused]] const int owned =
        ::fchown(fd, 0, admin != nullptr ? admin->gr_gid : static_cast<gid_t>(-1));
    ::fchmod(fd, kLogMode);
}

int openForAppending(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | flags, kLogMode);
    if (fd >= 0) restrictToAdministrators(fd);
    return fd;
}

}  // namespace

DaemonLog DaemonLog::open(const std::string& path, std::uintmax_t sizeLimit) {
    const int fd = openForAppending(path, O_CREAT);
    if (fd >= 0) return DaemonLog(fd, true, path, sizeLimit, 0);
    const int error = errno;
    DaemonLog standardError(STDERR_FILENO, false, path, sizeLimit, 0);
    standardError.line("cannot open the log file " + path + ": " + std::strerror(error));
    return standardError;
}

std::optional<DaemonLog> DaemonLog::openExisting(const std::string& path, pid_t pid) {
    const int fd = openForAppending(path, 0);
    if (fd < 0) return std::nullopt;
    return DaemonLog(fd, true, path, kLogSizeLimit, pid);
}

DaemonLog::DaemonLog(DaemonLog&& other) noexcept
    : fd_(other.fd_),
      ownsFd_(std::exchange(other.ownsFd_, false)),
      path_(std::move(other.path_)),
      sizeLimit_(other.sizeLimit_),
      pid_(other.pid_) {}

DaemonLog::~DaemonLog() {
    if (ownsFd_) ::close(fd_);
}

void DaemonLog::rotateWhenFull() const {
    struct stat status {};
    if (!ownsFd_ || ::fstat(fd_, &status) != 0 ||
        static_cast<std::uintmax_t>(status.st_size) < sizeLimit_) {
        return;
    }
    const std::string previous = path_ + ".1";
    if (::rename(path_.c_str(), previous.c_str()) != 0) return;
    const int fresh = openForAppending(path_, O_CREAT);
    if (fresh < 0) return;
    ::close(fd_);
    fd_ = fresh;
}

void DaemonLog::line(std::string_view message) const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string text =
        std::string(stamp) + " vpnd[" + std::to_string(pid_ != 0 ? pid_ : ::getpid()) + "]: ";
    // A message is one line whatever it holds (a search domain, a child's output), so that none
    // can pass for another line of the log, a session line among them.
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        if (foundation::isControlByte(byte)) {
            foundation::appendOctalEscape(text, byte);
        } else {
            text += c;
        }
    }
    text += '\n';
    rotateWhenFull();
    // A log write that fails has nowhere to be reported.
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace vpnd
