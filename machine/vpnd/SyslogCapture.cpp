#include "machine/vpnd/SyslogCapture.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace vpnd {

namespace {

// In the namespace that unshare made: the machine's /dev moves aside, and /dev becomes a folder
// of links to its entries, and to the socket as /dev/log (in place of a /dev/log of the
// machine's, if it has one). The namespace ends with the program.
constexpr const char* kDevicesWithLog =
    "set -e\n"
    "devices=$1 log=$2\n"
    "shift 2\n"
    "/usr/bin/mount --rbind /dev \"$devices\"\n"
    "/usr/bin/mount -t tmpfs -o mode=0755,nosuid tmpfs /dev\n"
    "/usr/bin/ln -s \"$devices\"/* /dev/\n"
    "/usr/bin/ln -sfn \"$log\" /dev/log\n"
    "exec \"$@\"\n";

// The syslog(3) header of RFC 3164 as glibc writes it: "<PRI>Mmm dd hh:mm:ss ".
constexpr std::size_t kTimeStampLength = 16;

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

SyslogCapture::SyslogCapture(const RuntimeLayout& layout)
    : socket_(layout.path("syslog")), devices_(layout.path("devices")) {
    if (::mkdir(devices_.c_str(), 0700) != 0) fail("mkdir " + devices_);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socket_.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        fail("bind " + socket_);
    }
    std::memcpy(address.sun_path, socket_.c_str(), socket_.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) fail("socket");
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd_);
        errno = error;
        fail("bind " + socket_);
    }
}

SyslogCapture::~SyslogCapture() { ::close(fd_); }

std::vector<std::string> SyslogCapture::around(const std::vector<std::string>& command) const {
    // A program that cannot be run fails the start as it would unwrapped, not once the shell
    // gets to it.
    if (::access(command.front().c_str(), X_OK) != 0) fail("run " + command.front());
    std::vector<std::string> wrapped{"/usr/bin/unshare", "--mount", "/bin/sh", "-c",
                                     kDevicesWithLog,    "sh",      devices_,  socket_};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return wrapped;
}

std::optional<std::string> syslogLine(const std::string& message) {
    std::string line = message;
    if (line.starts_with('<')) {
        const auto priorityEnd = line.find('>');
        if (priorityEnd != std::string::npos) line.erase(0, priorityEnd + 1);
        if (line.size() > kTimeStampLength - 1 && line[kTimeStampLength - 1] == ' ' &&
            line[3] == ' ' && line[9] == ':') {
            line.erase(0, kTimeStampLength);
        }
    }
    if (line.starts_with("pppd[")) return std::nullopt;
    return line;
}

}  // namespace vpnd
