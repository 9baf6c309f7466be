// Starting a program with its standard output on a pipe, without a shell.
#pragma once

#include <sys/types.h>

#include <optional>

namespace exec {

// `arguments` is a null-terminated vector without the program's own name: the program receives
// `path` as its name, ahead of the arguments. A null `arguments` means none. Standard input,
// standard error, the environment and the working folder are inherited.

struct ChildProcess {
    int outputFd;  // read end of the program's standard output; the caller closes it
    pid_t pid;     // the caller waits for it
};

// Starts the program as a child of this process. nullopt when the pipe cannot be made or the
// program cannot be started (for instance, no such file).
std::optional<ChildProcess> spawnChildWithOutputPipe(const char* path, char* const* arguments);

// Starts the program as nobody's child (it is handed to init at once), so it may outlive the call
// and nobody waits for it. Returns the read end of its standard output, or nullopt as above.
std::optional<int> spawnOrphanWithOutputPipe(const char* path, char* const* arguments);

}  // namespace exec
