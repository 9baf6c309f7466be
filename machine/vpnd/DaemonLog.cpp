#include "machine/vpnd/DaemonLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "foundation/OctalEscape.h"

namespace vpnd {

DaemonLog DaemonLog::open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) return DaemonLog(fd, true);
    const int error = errno;
    DaemonLog standardError(STDERR_FILENO, false);
    standardError.line("cannot open the log file " + path + ": " + std::strerror(error));
    return standardError;
}

DaemonLog::DaemonLog(DaemonLog&& other) noexcept
    : fd_(other.fd_), ownsFd_(std::exchange(other.ownsFd_, false)) {}

DaemonLog::~DaemonLog() {
    if (ownsFd_) ::close(fd_);
}

void DaemonLog::line(std::string_view message) const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::string text = std::string(stamp) + " vpnd[" + std::to_string(::getpid()) + "]: ";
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
