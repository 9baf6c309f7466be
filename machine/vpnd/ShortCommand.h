// A short helper command the daemon runs (nft, ip, swanctl, pki), its output discarded or kept in
// a file: to its end, or in the background while the daemon goes on (its end then comes as a
// SIGCHLD).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vpnd {

class ShortCommand {
  public:
    // Starts the command; its standard output goes to `output`, truncated, or created with mode
    // 600 when missing (never through a symbolic link).
    explicit ShortCommand(const std::vector<std::string>& arguments,
                          const std::string& output = "/dev/null");
    // One still running is killed and reaped: no helper outlives the step that wanted it.
    ~ShortCommand();
    ShortCommand(const ShortCommand&) = delete;
    ShortCommand& operator=(const ShortCommand&) = delete;

    // Its exit status once it has ended, without waiting; -1 when it could not run or was killed.
    std::optional<int> status();
    // Waits for its end; answers its exit status as status() does.
    int wait();

  private:
    std::optional<int> reap(int options);

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs the command to its end; answers its exit status as ShortCommand::status() does.
int runShortCommand(const std::vector<std::string>& arguments,
                    const std::string& output = "/dev/null");

}  // namespace vpnd
