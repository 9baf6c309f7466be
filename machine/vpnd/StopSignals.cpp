#include "machine/vpnd/StopSignals.h"

#include <initializer_list>

namespace vpnd {

StopSignals::StopSignals() {
    ::sigemptyset(&signals_);
    for (const int stopSignal : {SIGTERM, SIGINT}) {
        ::signal(stopSignal, SIG_DFL);
        ::sigaddset(&signals_, stopSignal);
    }
    ::sigprocmask(SIG_BLOCK, &signals_, &previousMask_);
}

StopSignals::~StopSignals() { ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

const char* StopSignals::wait() const {
    int received = 0;
    while (::sigwait(&signals_, &received) != 0) {
    }
    return received == SIGTERM ? "SIGTERM" : "SIGINT";
}

}  // namespace vpnd
