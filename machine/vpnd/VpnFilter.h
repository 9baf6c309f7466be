// The nftables table vpnd installs while it serves: L2TP only through IPSec, the VPN's ports for
// root's daemons alone, a bound on the PPTP connections of each client host, and the clients'
// traffic to other networks under the machine's address where no network knows their range.
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/AddressPlan.h"

namespace vpnd {

inline constexpr const char* kFilterTable = "vpnd";
// Control connections one address may hold at a time on tcp/1723: a client's call and its
// redial while the old connection closes. More from one host are reset, so that idle
// connections of one host cannot take every one of pptpd's slots.
inline constexpr int kPptpConnectionsPerHost = 2;

struct FilteredServices {
    bool l2tp = false;
    bool pptp = false;
    // The clients' range, when what they send to any other address is to leave masqueraded.
    std::optional<AddressPool> masqueraded;
};

// The table's rules for what is served. Replacing the table first makes a start after a killed
// daemon leave no second copy.
std::string filterRules(FilteredServices services);

}  // namespace vpnd
