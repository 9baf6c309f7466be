// A program the daemon runs as its child: in a PID namespace of its own, sent its stop signal when
// the daemon dies (even by SIGKILL), with its output into a pipe the daemon reads and nothing else
// of the daemon's open.
#pragma once

#include <sys/types.h>

#include <signal.h>

#include <string>
#include <vector>

namespace vpnd {

class ChildProcess {
  public:
    // Starts `arguments` (the program's path first). Being the first process of its own PID
    // namespace, the child takes every process it starts with it when it ends: no pppd outlives
    // its xl2tpd or pptpd. Throws std::system_error when it cannot be started.
    // `stopSignal` is the one on which the program ends telling its clients.
    ChildProcess(std::string name, const std::vector<std::string>& arguments,
                 const sigset_t& childMask, int stopSignal = SIGTERM);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    const std::string& name() const { return name_; }
    pid_t pid() const { return pid_; }
    // Its standard output and error; -1 once they reached their end.
    int output() const { return output_; }
    void closeOutput();

    // Answers whether it has ended (reaping it), and how.
    bool reap();
    bool ended() const { return ended_; }
    std::string howItEnded() const;

    // Its stop signal, then SIGKILL when it has not ended after the grace period.
    void stop(int graceMilliseconds);

  private:
    std::string name_;
    pid_t pid_ = -1;
    int output_ = -1;
    int stopSignal_;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace vpnd
