#include "machine/vpnd/RunDaemon.h"

#include <sysexits.h>

#include <string>
#include <system_error>

#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/DaemonSignals.h"
#include "machine/vpnd/Detach.h"
#include "machine/vpnd/Guardian.h"
#include "machine/vpnd/ServeVpn.h"
#include "machine/vpnd/ServerMarks.h"
#include "machine/vpnd/ServingReport.h"

namespace vpnd {

int runDaemon(const DaemonFiles& files) {
    openMissingStandardStreams();
    const DaemonStart start = prepareDaemonStart(files);
    const DaemonLog log = DaemonLog::open(start.logFile);
    markServerStarting(log);
    if (!start.served) {
        log.line("cannot start: " + start.refusal);
        return EX_CONFIG;
    }
    if (!log.writesToFile()) return EX_CANTCREAT;

    try {
        DaemonSignals signals;
        ReadinessNotice readiness = detachFromCaller(log.fd());
        startGuardian({start.logFile, files.runtimeFolder});
        signals.openDescriptor();
        for (const std::string& line : servingReport(*start.served)) log.line(line);
        return serveVpn(*start.served, files.runtimeFolder, files.stateFolder, log, signals,
                        readiness);
    } catch (const std::system_error& error) {
        log.line(std::string("cannot start: ") + error.what());
        return EX_OSERR;
    }
}

}  // namespace vpnd
