// The VPN account that the daemon's PPP connections accept, checked in both PPP account files.
#pragma once

#include <string>

namespace vpnd {

// The account's user name: the "User" of the users file, whose "Password" must be there too,
// once the CHAP secrets file holds an entry for that user. Throws ConfigurationError otherwise;
// no message carries a password.
std::string vpnAccountName(const std::string& usersFile, const std::string& chapSecretsFile);

}  // namespace vpnd
