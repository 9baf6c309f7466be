// vpnd: a stand-in for the system's VPN server daemon. It checks the remote-access configuration
// and the PPP account files, says in its log what it serves, and runs in the background until it
// is stopped.
#include "machine/vpnd/RunDaemon.h"

int main() {
    return vpnd::runDaemon({
        .configuration =
            "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist",
        .users = "/etc/ppp/users.plist",
        .chapSecrets = "/etc/ppp/chap-secrets",
        .defaultLog = "/var/log/ppp/vpnd.log",
    });
}
