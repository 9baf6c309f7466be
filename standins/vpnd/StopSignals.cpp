#include "standins/vpnd/StopSignals.h"

#include <initializer_list>

namespace vpnd {

StopSignals::StopSignals() {
    ::sigemptyset(&signals_);
    for (const int signal : {SIGTERM, SIGINT}) {
        ::signal(signal, SIG_DFL);
        ::sigaddset(&signals_, signal);
    }
    ::sigprocmask(SIG_BLOCK, &signals_, &previousMask_);
}

StopSignals::~StopSignals() { ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

const char* StopSignals::wait() const {
    int signal = 0;
    while (::sigwait(&signals_, &signal) != 0) {
    }
    return signal == SIGTERM ? "SIGTERM" : "SIGINT";
}

}  // namespace vpnd
