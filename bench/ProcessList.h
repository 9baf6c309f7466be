// The machine's processes as the kernel lists them in /proc, for the benchmarks' checks.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct ListedProcess {
    pid_t pid;
    std::string name;  // the command name
    bool ended;        // ended, and not yet reaped by its parent
};

std::vector<ListedProcess> listedProcesses();

}  // namespace bench
