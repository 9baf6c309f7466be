// Where the daemon keeps what it generates and what its children need while it serves: one
// root-only folder, removed when it stops.
#pragma once

#include <string>
#include <string_view>

namespace vpnd {

struct RuntimeLayout {
    std::string folder;

    std::string path(std::string_view name) const { return folder + "/" + std::string(name); }

    std::string strongswanConf() const { return path("strongswan.conf"); }
    std::string swanctlConf() const { return path("swanctl.conf"); }
    std::string viciSocket() const { return path("charon.vici"); }
    std::string xl2tpdConf() const { return path("xl2tpd.conf"); }
    std::string xl2tpdPid() const { return path("xl2tpd.pid"); }
    std::string xl2tpdControl() const { return path("l2tp-control"); }
    std::string pptpdConf() const { return path("pptpd.conf"); }
    std::string pptpdPid() const { return path("pptpd.pid"); }
    // The "session down" lines of the sessions that are up, for the guardian of a killed daemon.
    std::string liveSessions() const { return path("sessions.live"); }
    // pppd writes its log into this FIFO, which the daemon copies into its own log.
    std::string pppdLog() const { return path("pppd.log"); }
    // The session hooks write one record each into this FIFO.
    std::string sessions() const { return path("sessions"); }
    // `service` is "l2tp" or "pptp".
    std::string pppdOptions(std::string_view service) const {
        return path("options." + std::string(service));
    }
    std::string ipUp(std::string_view service) const {
        return path("ip-up." + std::string(service));
    }
    std::string ipDown(std::string_view service) const {
        return path("ip-down." + std::string(service));
    }
    // charon's hook for L2TP's SAs, and the FIFO it writes its records into.
    std::string l2tpUpdown() const { return path("updown.l2tp"); }
    std::string l2tpPeers() const { return path("l2tp-peers"); }
    // The identity of the L2TP/IPSec client behind `address`, kept for that hook.
    std::string l2tpPeerMark(std::string_view address) const {
        return path("l2tp-peer." + std::string(address));
    }
    // charon's hook for IKEv2's tunnels; `authentication` is "psk" or "eap".
    std::string ikev2Updown(std::string_view authentication) const {
        return path("updown.ikev2-" + std::string(authentication));
    }
};

}  // namespace vpnd
