// The daemon's life: check its files, log what it serves, detach, serve until it is stopped.
#pragma once

#include "machine/vpnd/DaemonStart.h"

namespace vpnd {

// Refuses a missing or invalid configuration with one "cannot start: ..." line in the log (or on
// standard error when the log cannot be opened) and EX_CONFIG. Without a usable log file it exits
// EX_CANTCREAT, and EX_OSERR when it cannot detach. Otherwise the calling process returns 0 once
// the detached daemon's children are ready (with the daemon's status when it ends before); the
// daemon itself returns 0 when SIGTERM or SIGINT stops it (serveVpn).
int runDaemon(const DaemonFiles& files);

}  // namespace vpnd
