// What the init tells and how it starts the programs of the machine.
#pragma once

#include <signal.h>
#include <sys/types.h>

namespace sandbox {

// One line on standard error, after "sandbox-init: ".
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

// Starts `command` (searched in PATH when it names no folder) as a child with `childMask` as its
// signal mask; -1, said on standard error, when it cannot be started.
pid_t startChild(char* const* command, const sigset_t& childMask);

}  // namespace sandbox
