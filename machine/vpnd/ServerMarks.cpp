#include "machine/vpnd/ServerMarks.h"

namespace vpnd {

void markServerStarting(const DaemonLog& log) { log.line("server starting"); }

void markServerStopped(const DaemonLog& log, const std::vector<std::string>& sessionDownLines) {
    for (const std::string& line : sessionDownLines) log.line(line);
    log.line("server stopped");
}

}  // namespace vpnd
