// Leaving the caller's session and standard streams, as a daemon does when it starts.
#pragma once

namespace vpnd {

// Opens /dev/null on any of the three standard descriptors that is closed, so that no file the
// daemon opens later takes their place.
void openMissingStandardStreams();

// Held by the daemon until it is ready; announcing it lets the original process exit.
class ReadinessNotice {
  public:
    explicit ReadinessNotice(int fd) : fd_(fd) {}
    ReadinessNotice(ReadinessNotice&& other) noexcept;
    ReadinessNotice& operator=(ReadinessNotice&&) = delete;
    ~ReadinessNotice();

    void announce();

  private:
    int fd_;
};

// Forks. The original process never returns: it waits until the daemon announces that it is ready
// and no process holds the notice any more, then exits 0; when the daemon ends first, it exits with
// the daemon's status. The daemon returns
// from the call in a new session, in the folder "/", with standard input from /dev/null, standard
// output and error into `logFd`, and every other inherited descriptor closed, so that nothing of
// the caller's (a shell's output pipe, a terminal) stays open. Throws std::system_error when a step
// fails, in whichever process it failed.
ReadinessNotice detachFromCaller(int logFd);

}  // namespace vpnd
