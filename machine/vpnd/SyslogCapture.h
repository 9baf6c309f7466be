// pptpd and pptpctrl log only through syslog(3), to /dev/log, which this machine has not: they run
// in a mount namespace of their own whose /dev shows the machine's devices and, as /dev/log, a
// socket of the daemon's that it copies into its log.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/vpnd/RuntimeLayout.h"

namespace vpnd {

class SyslogCapture {
  public:
    // Binds the socket in the runtime folder; throws std::system_error when it cannot.
    explicit SyslogCapture(const RuntimeLayout& layout);
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture&) = delete;
    SyslogCapture& operator=(const SyslogCapture&) = delete;

    // Its datagrams, one message each, to read while it serves.
    int fd() const { return fd_; }
    // `command` run with /dev/log leading to the socket. Throws std::system_error when its
    // program cannot be run.
    std::vector<std::string> around(const std::vector<std::string>& command) const;

  private:
    std::string socket_;
    std::string devices_;  // where the machine's /dev is seen from inside
    int fd_ = -1;
};

// One message ("<30>Jan  1 02:03:04 pptpd[1]: MGR: ...") without its priority and time stamp
// ("pptpd[1]: MGR: ..."); nullopt for pppd's, which its own log brings already.
std::optional<std::string> syslogLine(const std::string& message);

}  // namespace vpnd
