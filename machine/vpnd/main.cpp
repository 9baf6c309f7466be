// vpnd: the VPN server daemon. It checks the remote-access configuration and the PPP account
// files, and serves L2TP over IPSec (with IKEv2 beside it) and PPTP through charon, xl2tpd, pptpd
// and pppd, which it configures, starts and supervises in the background until it is stopped.
#include "machine/vpnd/RunDaemon.h"

int main() {
    return vpnd::runDaemon({
        .configuration =
            "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist",
        .users = "/etc/ppp/users.plist",
        .chapSecrets = "/etc/ppp/chap-secrets",
        .defaultLog = "/var/log/ppp/vpnd.log",
        .runtimeFolder = "/var/run/vpnd",
        .stateFolder = "/var/lib/vpnd",
    });
}
