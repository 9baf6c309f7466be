/*
 * Starts a tool with posix_spawn, its standard output on a pipe, and collects ended children in a
 * separate call. launchTool hands the pipe's read end to the caller, who must close it, and keeps
 * no process id; reapEndedTools therefore waits for any child of the process and has to be called
 * from time to time, or ended tools stay as zombies.
 */
#include "exec/privileged-helper/ToolLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace exec::helper {

namespace {

// posix_spawn's attributes and file actions, released at the end of one launch.
class SpawnSetup {
  public:
    SpawnSetup() {
        ::posix_spawnattr_init(&attributes);
        ::posix_spawn_file_actions_init(&actions);
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
    }
    // A copy would make two destructors release the same attributes and file actions.
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
};

}  // namespace

LaunchedTool launchTool(const std::vector<std::string>& toolAndArguments) {
    // The emptiness test must come first, since front() needs an element.
    if (toolAndArguments.empty() || !toolAndArguments.front().starts_with('/')) {
        return {.error = EINVAL};
    }
    int output[2];
    // Close-on-exec keeps both original ends out of the tool. The dup2 copy on its standard output
    // does not inherit that flag and stays open.
    if (::pipe2(output, O_CLOEXEC) != 0) return {.error = errno};

    SpawnSetup setup;
    // Standard input and output are the helper's channel: the tool gets neither.
    ::posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&setup.actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addchdir_np(&setup.actions, "/");
    // Blocked and ignored signals survive exec, so without this reset the tool would inherit the
    // helper's.
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(&setup.attributes, &all);
    ::posix_spawnattr_setsigmask(&setup.attributes, &none);
    ::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    // These pointers borrow the strings of `toolAndArguments`, which outlive the spawn call.
    std::vector<char*> argv;
    for (const std::string& word : toolAndArguments)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    char* environment[] = {const_cast<char*>(kToolPath), nullptr};

    pid_t tool = 0;
    // posix_spawn returns the error number itself, so errno is not consulted.
    const int error = ::posix_spawn(&tool, argv.front(), &setup.actions, &setup.attributes,
                                    argv.data(), environment);
    ::close(output[1]);
    // The write end is already closed here on either outcome; if it stayed open, the reader would
    // not see the end of the output.
    if (error != 0) {
        ::close(output[0]);
        return {.error = error};
    }
    return {.outputFd = output[0]};
}

void reapEndedTools() {
    // Stops at 0, when the remaining children still run, and at -1, when there are none.
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

}  // namespace exec::helper
