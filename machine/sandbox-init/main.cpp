// sandbox-init [--ready-fd=N] [--system-services] [--] [BOOT_COMMAND [ARGUMENTS...]]: PID 1 of a
// sandbox machine. N (3 or more) is an open descriptor that is told "ready" once the boot command
// has ended; --system-services starts the system D-Bus and polkitd before the boot command.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "machine/sandbox-init/MachineInit.h"

namespace {

constexpr std::string_view kReadyFdOption = "--ready-fd=";
constexpr std::string_view kSystemServicesOption = "--system-services";

int usage() {
    std::fputs(
        "usage: sandbox-init [--ready-fd=N] [--system-services] [--] [BOOT_COMMAND "
        "[ARGUMENTS...]]\n",
        stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sandbox::BootPlan plan;
    int next = 1;
    for (; next < argc; ++next) {
        const std::string_view argument = argv[next];
        if (argument == "--") {
            ++next;
            break;
        }
        if (!argument.starts_with("--")) break;
        if (argument == kSystemServicesOption) {
            plan.systemServices = true;
            continue;
        }
        if (!argument.starts_with(kReadyFdOption)) return usage();
        char* end = nullptr;
        const long fd = std::strtol(argv[next] + kReadyFdOption.size(), &end, 10);
        if (*end != '\0' || end == argv[next] + kReadyFdOption.size() || fd < 3 || fd > 1 << 20) {
            return usage();
        }
        plan.readyFd = static_cast<int>(fd);
    }
    if (next < argc) plan.bootCommand = argv + next;
    return sandbox::runMachine(plan);
}
