// Starts one tool for the privileged helper, in a clean state of its own.
#pragma once

#include <string>
#include <vector>

namespace exec::helper {

// The search path of the tools' shell lines, as a Mac's administrator shell has it.
inline constexpr const char* kToolPath = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

// Starts `toolAndArguments[0]` (an absolute path) with the rest as its arguments: standard input
// from /dev/null, standard output into a new pipe, standard error this process's; an environment
// of kToolPath only, the working folder "/", default signal handling and mask. The tool is
// not waited for: reapEndedTools collects it later.
struct LaunchedTool {
    int outputFd = -1;  // the pipe's read end, close-on-exec; -1 when the tool did not start
    int error = 0;      // why it did not
};
LaunchedTool launchTool(const std::vector<std::string>& toolAndArguments);

// Reaps every tool that has ended, without waiting.
void reapEndedTools();

}  // namespace exec::helper
