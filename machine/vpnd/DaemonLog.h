// The daemon's own log: time-stamped "vpnd[pid]: message" lines appended to its log file.
#pragma once

#include <string>
#include <string_view>

namespace vpnd {

class DaemonLog {
  public:
    // Appends to `path`, creating it when missing. When it cannot be opened, the log is standard
    // error, and its first line says why.
    static DaemonLog open(const std::string& path);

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
    DaemonLog(int fd, bool ownsFd) : fd_(fd), ownsFd_(ownsFd) {}
    int fd_;
    bool ownsFd_;
};

}  // namespace vpnd
