// The server's daemons among the machine's processes (those of this process's network
// namespace, not the clients' in namespaces of their own): found by name, their memory, their end.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace bench {

// The live processes of this network namespace whose command name is `name` (an ended one not yet
// reaped by its parent is not counted).
std::vector<pid_t> serverProcessesNamed(const std::string& name);

// A process's resident memory; 0 once it has ended.
long residentKilobytes(pid_t pid);

// The resident memory of every server process named one of `names`, in all.
long residentKilobytesOf(std::initializer_list<const char*> names);

// Sends `signal` to each of `pids` and waits up to thirty seconds (many pppd's under emulation)
// until no server process named one of `names` is left; throws std::runtime_error when one is.
void endAndWait(const std::vector<pid_t>& pids, int signal,
                std::initializer_list<const char*> names);

}  // namespace bench
