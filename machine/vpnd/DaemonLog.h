// The daemon's own log: time-stamped "vpnd[pid]: message" lines appended to its log file, which is
// root:admin 0640 and is rotated at a size limit, one previous file kept.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vpnd {

// A flood of unauthenticated packets can make the daemons talk without end: past this size the
// log is renamed to "<log>.1" (replacing an earlier one) and a new log is begun.
inline constexpr std::uintmax_t kLogSizeLimit = 10 * 1024 * 1024;

class DaemonLog {
  public:
    // Appends to `path`, creating it when missing, and makes it root:admin 0640 (administrators
    // read it; others do not). When it cannot be opened, the log is standard error, and its first
    // line says why.
    static DaemonLog open(const std::string& path, std::uintmax_t sizeLimit = kLogSizeLimit);
    // Appends to `path` only when it exists, its lines naming `pid`: for the daemon's guardian,
    // which speaks for a daemon that has died.
    static std::optional<DaemonLog> openExisting(const std::string& path, pid_t pid);

    DaemonLog(DaemonLog&& other) noexcept;
    DaemonLog& operator=(DaemonLog&&) = delete;
    ~DaemonLog();

    bool writesToFile() const { return ownsFd_; }
    int fd() const { return fd_; }

    // One line, "YYYY-MM-DD HH:MM:SS vpnd[pid]: message", handed to the system in one write so
    // that the lines of several processes never interleave. Bytes below 0x20 and 0x7f in
    // `message` are written as a backslash and three octal digits.
    void line(std::string_view message) const;

  private:
    DaemonLog(int fd, bool ownsFd, std::string path, std::uintmax_t sizeLimit, pid_t pid)
        : fd_(fd), ownsFd_(ownsFd), path_(std::move(path)), sizeLimit_(sizeLimit), pid_(pid) {}
    void rotateWhenFull() const;

    // Replaced by a rotation, which a const line() may make.
    mutable int fd_;
    bool ownsFd_;
    std::string path_;
    std::uintmax_t sizeLimit_;
    pid_t pid_;  // 0: this process
};

}  // namespace vpnd
