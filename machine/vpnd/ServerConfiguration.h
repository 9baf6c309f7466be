// The remote-access configuration as the daemon serves it: its active services, validated.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/PropertyList.h"

namespace vpnd {

// One active service of the configuration. The L2TP service's shared secret is checked but not
// kept: nothing the daemon reports may carry it.
struct ServedService {
    std::string name;     // its key under "Servers", e.g. "com.apple.ppp.l2tp"
    std::string subType;  // "L2TP" (over IPSec) or "PPTP"
    std::string firstAddress;
    std::string lastAddress;
    std::vector<std::string> dnsServers;     // the non-empty "OfferedServerAddresses"
    std::vector<std::string> searchDomains;  // the non-empty "OfferedSearchDomains"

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
