// The machine's system services, which the startup items and the applications in it rely on.
#pragma once

#include <signal.h>

namespace sandbox {

// Starts the system D-Bus and polkitd, and returns once polkitd serves on the bus. A service that
// cannot be started is reported on standard error and the boot goes on without it. The services'
// processes get `childMask` as their signal mask.
void startSystemServices(const sigset_t& childMask);

}  // namespace sandbox
