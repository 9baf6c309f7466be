// The life of a sandbox machine's PID 1: boot, reap every process, shut down on request.
#pragma once

#include <optional>

namespace sandbox {

struct BootPlan {
    // The program run once at boot (argv style, null-terminated); the machine counts as up when it
    // has ended. Null for none.
    char* const* bootCommand = nullptr;
    // Receives one line, "ready", once the machine is up, and is closed then. Absent for none.
    std::optional<int> readyFd;
    // Whether the system D-Bus and polkitd are started ahead of the boot command.
    bool systemServices = false;
};

// Starts the system services when asked, runs the boot command, and runs the machine until SIGTERM,
// SIGINT or SIGHUP asks for a shutdown: every process is asked to end, killed after a grace period,
// and reaped. Returns the exit status for PID 1.
int runMachine(const BootPlan& plan);

}  // namespace sandbox
