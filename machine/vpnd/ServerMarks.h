// The marks of a run in the log, by which a reader of the log (the Server Log window) knows the
// sessions of the running server only: "server starting" first, and at the end a
// "session down: ..." for each session still up, then "server stopped".
#pragma once

#include <string>
#include <vector>

#include "machine/vpnd/DaemonLog.h"

namespace vpnd {

void markServerStarting(const DaemonLog& log);
void markServerStopped(const DaemonLog& log, const std::vector<std::string>& sessionDownLines);

}  // namespace vpnd
