// A short helper command the daemon runs (nft, ip, swanctl), its output discarded or read: to its
// end, or in the background while the daemon goes on (its end then comes as a SIGCHLD).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vpnd {

class ShortCommand {
  public:
    // Starts the command, its standard output into `outputFd` when one is given.
    explicit ShortCommand(const std::vector<std::string>& arguments, int outputFd = -1);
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
int runShortCommand(const std::vector<std::string>& arguments);

// Runs the command to its end; answers what it wrote on its standard output, or nullopt when it
// could not run or did not exit with status 0.
std::optional<std::string> shortCommandOutput(const std::vector<std::string>& arguments);

}  // namespace vpnd
