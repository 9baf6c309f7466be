#include "exec/privileged-helper/DefaultProcessState.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace exec::helper {

void takeTheMachinesDefaults() {
    ::umask(022);
    constexpr pid_t kInit = 1;
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
        const auto which = static_cast<__rlimit_resource>(resource);
        rlimit defaults{};
        if (::prlimit(kInit, which, nullptr, &defaults) != 0 || ::setrlimit(which, &defaults) == 0)
            continue;
        // A hard limit lowered below the default comes back only with CAP_SYS_RESOURCE: then at
        // least the soft limit goes as near its default as that hard limit allows.
        rlimit own{};
        if (::getrlimit(which, &own) != 0) continue;
        own.rlim_cur = defaults.rlim_cur < own.rlim_max ? defaults.rlim_cur : own.rlim_max;
        ::setrlimit(which, &own);
    }
    ::setpriority(PRIO_PROCESS, 0, 0);
    const sched_param normal{};
    ::sched_setscheduler(0, SCHED_OTHER, &normal);
}

}  // namespace exec::helper
