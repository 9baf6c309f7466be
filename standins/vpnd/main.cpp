// vpnd: a stand-in for the system's VPN server daemon. It checks the remote-access configuration
// and the PPP account files, says in its log what it serves, and runs in the background until it
// is stopped.
#include <sysexits.h>

#include <string>
#include <system_error>

#include "standins/vpnd/DaemonLog.h"
#include "standins/vpnd/DaemonStart.h"
#include "standins/vpnd/Detach.h"
#include "standins/vpnd/ServingReport.h"
#include "standins/vpnd/StopSignals.h"

int main() {
    vpnd::openMissingStandardStreams();
    const vpnd::DaemonStart start = vpnd::prepareDaemonStart({
        .configuration =
            "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist",
        .users = "/etc/ppp/users.plist",
        .chapSecrets = "/etc/ppp/chap-secrets",
        .defaultLog = "/var/log/ppp/vpnd.log",
    });
    const vpnd::DaemonLog log = vpnd::DaemonLog::open(start.logFile);
    if (!start.served) {
        log.line("cannot start: " + start.refusal);
        return EX_CONFIG;
    }
    if (!log.writesToFile()) return EX_CANTCREAT;

    const vpnd::StopSignals stopSignals;
    try {
        vpnd::ReadinessNotice readiness = vpnd::detachFromCaller(log.fd());
        for (const std::string& line : vpnd::servingReport(*start.served)) log.line(line);
        log.line("running");
        readiness.announce();
    } catch (const std::system_error& error) {
        log.line(std::string("cannot start: ") + error.what());
        return EX_OSERR;
    }
    log.line(std::string("stopping on ") + stopSignals.wait());
    return 0;
}
