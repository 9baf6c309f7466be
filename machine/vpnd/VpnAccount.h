// The VPN account that the daemon's PPP connections accept, checked in both PPP account files.
#pragma once

#include <string>

namespace vpnd {

// The account's user name: the non-empty "User" of the users file, which must hold a non-empty
// "Password" too, and which must be the client of an entry in the CHAP secrets file as pppd reads
// it. Throws ConfigurationError otherwise; no message carries a password.
std::string vpnAccountName(const std::string& usersFile, const std::string& chapSecretsFile);

}  // namespace vpnd
