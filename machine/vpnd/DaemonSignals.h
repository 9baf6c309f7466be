// The signals the daemon acts on, taken through a descriptor in its event loop: SIGTERM and
// SIGINT ask it to stop, SIGCHLD tells it that a child ended.
#pragma once

#include <signal.h>

#include <optional>

namespace vpnd {

// While it lives, the signals are blocked (and no longer ignored, as a shell's background job may
// have them), so that one sent before the daemon looks is kept. Children get the caller's mask.
class DaemonSignals {
  public:
    DaemonSignals();
    ~DaemonSignals();
    DaemonSignals(const DaemonSignals&) = delete;
    DaemonSignals& operator=(const DaemonSignals&) = delete;

    // Opens the descriptor, once the daemon has closed what it inherited; a signal that came
    // before is kept for it.
    void openDescriptor();
    // Readable when a signal is pending.
    int fd() const { return fd_; }
    // The mask to restore in a child before it runs another program.
    const sigset_t& previousMask() const { return previousMask_; }

    // Takes the pending signals; answers the name of a stop signal among them ("SIGTERM").
    std::optional<const char*> takeStop() const;

  private:
    sigset_t signals_;
    sigset_t previousMask_;
    int fd_ = -1;
};

}  // namespace vpnd
