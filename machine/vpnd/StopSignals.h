// The signals that ask the daemon to stop (SIGTERM, SIGINT), taken synchronously.
#pragma once

#include <signal.h>

namespace vpnd {

// While it lives, the stop signals are blocked (and no longer ignored, as a shell's background job
// may have them), so that one sent before the daemon waits is kept for `wait`.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Blocks until a stop signal arrives; answers its name ("SIGTERM").
    const char* wait() const;

  private:
    sigset_t signals_;
    sigset_t previousMask_;
};

}  // namespace vpnd
