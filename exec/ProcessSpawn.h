// Starting a program with its standard output on a pipe, without a shell.
#pragma once

#include <optional>

namespace exec {

// Starts the program as nobody's child (it is handed to init at once), so it may outlive the call
// and nobody waits for it. `arguments` is a null-terminated vector without the program's own name:
// the program receives `path` as its name, ahead of the arguments; a null `arguments` means none.
// Standard input, standard error, the environment and the working folder are inherited. Returns
// the read end of the program's standard output, which the caller closes; nullopt when the pipe
// cannot be made or the program cannot be started (for instance, no such file).
std::optional<int> spawnOrphanWithOutputPipe(const char* path, char* const* arguments);

}  // namespace exec
