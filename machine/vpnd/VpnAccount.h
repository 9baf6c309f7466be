// The VPN account that the daemon's PPP connections accept, checked in both PPP account files.
#pragma once

#include <string>

namespace vpnd {

struct VpnAccount {
    std::string name;
    std::string password;  // for charon's EAP-MSCHAPv2 secret only: nothing reported may carry it
};

// The account: the non-empty "User" and "Password" of the users file, the user being the client
// of an entry in the CHAP secrets file as pppd reads it. Throws ConfigurationError otherwise; no
// message carries a password.
VpnAccount vpnAccount(const std::string& usersFile, const std::string& chapSecretsFile);

}  // namespace vpnd
