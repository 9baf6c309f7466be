#include "machine/vpnd/DaemonSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>
#include <system_error>

namespace vpnd {

DaemonSignals::DaemonSignals() {
    ::sigemptyset(&signals_);
    for (const int signal : {SIGTERM, SIGINT, SIGCHLD}) {
        ::signal(signal, SIG_DFL);
        ::sigaddset(&signals_, signal);
    }
    ::sigprocmask(SIG_BLOCK, &signals_, &previousMask_);
}

void DaemonSignals::openDescriptor() {
    fd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

DaemonSignals::~DaemonSignals() {
    if (fd_ >= 0) ::close(fd_);
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

std::optional<const char*> DaemonSignals::takeStop() const {
    std::optional<const char*> stop;
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGTERM) stop = "SIGTERM";
        if (info.ssi_signo == SIGINT && !stop) stop = "SIGINT";
    }
    return stop;
}

}  // namespace vpnd
