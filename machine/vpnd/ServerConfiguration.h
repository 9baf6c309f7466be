// The remote-access configuration as the daemon serves it: its active services, validated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/PropertyList.h"

namespace vpnd {

// What pppd is told for a service's links. A key the configuration leaves out takes the value
// the application writes, but for the LCP echoes, which are then off.
struct PppSettings {
    bool mppe128 = false;              // PPTP: MPPE with 128-bit keys, required
    bool mppe40 = false;               // PPTP: MPPE with 40-bit keys, allowed
    std::int64_t lcpEchoInterval = 0;  // seconds; 0: no echo requests
    std::int64_t lcpEchoFailure = 0;
    bool verbose = false;

    bool operator==(const PppSettings&) const = default;
};

// One active service of the configuration. The L2TP service's shared secret is kept for charon's
// configuration only: nothing the daemon reports may carry it.
struct ServedService {
    std::string name;     // its key under "Servers", e.g. "com.apple.ppp.l2tp"
    std::string subType;  // "L2TP" (over IPSec) or "PPTP"
    std::string firstAddress;
    std::string lastAddress;
    std::vector<std::string> dnsServers;     // the non-empty "OfferedServerAddresses"
    std::vector<std::string> searchDomains;  // the non-empty "OfferedSearchDomains"
    std::string sharedSecret;                // L2TP only
    PppSettings ppp;
    std::int64_t maximumSessions = 0;  // 0: no limit of its own

    bool operator==(const ServedService&) const = default;
};

// The services of "ActiveServers", in its order. Throws ConfigurationError naming `file` and the
// first key that is missing, of the wrong kind or of no use to the daemon.
std::vector<ServedService> servedServices(const foundation::PlistValue::Dictionary& root,
                                          const std::string& file);

// The log file that the configuration names: the "Server" "Logfile" of the first active service;
// nullopt when the configuration names none.
std::optional<std::string> logFileNamedIn(const foundation::PlistValue::Dictionary& root);

}  // namespace vpnd
