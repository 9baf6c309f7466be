// The daemon's guardian: the process that stays the daemon's parent while it serves and, should
// the daemon be killed (kill -9 included), stops what it ran, puts the machine back and closes
// the run in the log at once. It is named "vpnguard", so that no count of the processes named
// vpnd takes it for the daemon, and it ends with the daemon.
#pragma once

#include <string>

namespace vpnd {

struct GuardedServer {
    std::string logFile;
    std::string runtimeFolder;
};

// Forks. The daemon goes on in the child, which returns in a session of its own. The parent
// becomes the guardian and never returns: once the daemon has exited it exits with the same
// status; once a signal has ended it, it gives the daemons the daemon ran a moment to end on the
// SIGTERM they got, kills those left, undoes the daemon's changes to the machine, removes the
// runtime folder, writes the end of the run into the log and exits. The dead daemon is reaped
// last, so that it stays in the process list until all that is done. Throws std::system_error
// when it cannot fork.
void startGuardian(const GuardedServer& server);

}  // namespace vpnd
