// The configuration profile (.mobileconfig) that sets up the connection on macOS, iOS and iPadOS.
#pragma once

#include <string>

#include "app/clients/ClientConnection.h"
#include "foundation/PropertyList.h"

namespace clients {

// What tells one profile from another: a reverse-DNS identifier, by which a client replaces an
// installed profile of the same identifier, and one UUID for the profile and one for its payload.
struct ProfileIdentity {
    std::string identifier;
    std::string profileUUID;
    std::string payloadUUID;
};

// A configuration profile holding one VPN payload (com.apple.vpn.managed) of the L2TP type: the
// PPP account and server address, IPSec machine authentication by the shared secret (as data), and
// all traffic sent through the VPN, as the server offers its DNS servers.
foundation::PlistValue appleConfigurationProfile(const ClientConnection& connection,
                                                 const ProfileIdentity& identity);

// Why the texts cannot go into a profile, or the empty string when they can: XML 1.0 has no way
// to carry the control characters other than tab, line feed and carriage return.
std::string appleProfileProblem(const ClientConnection& connection);

// Writes the profile to `path`, readable by its owner alone since it holds the shared secret.
// False when the texts cannot go into a profile or the file cannot be written.
bool writeAppleProfile(const ClientConnection& connection, const ProfileIdentity& identity,
                       const std::string& path);

}  // namespace clients
