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
    std::string certificateUUID;  // the authority's payload, in an IKEv2 profile with the account
};

// The connection a profile sets up. Every kind replaces an installed profile of the same identity,
// so that a device keeps one connection to the server.
enum class AppleVpnType {
    Ikev2WithAccount,       // EAP-MSCHAPv2 with the account; the server's certificate checked
    Ikev2WithSharedSecret,  // the shared secret on both sides
    L2tp,
};

// What the profile carries beside the connection: the authority's certificate (DER), which the
// IKEv2 profile with the account installs as a trusted root and checks the server by.
struct AppleProfileTrust {
    std::string authorityDer;
};

// A configuration profile holding one VPN payload (com.apple.vpn.managed), all traffic sent
// through the VPN as the server offers its DNS servers. L2TP: the PPP account and server address,
// IPSec machine authentication by the shared secret (as data). IKEv2: the server address as the
// remote identity, proposals the server accepts, and the shared secret or the account with the
// authority's certificate as a root certificate payload (com.apple.security.root).
foundation::PlistValue appleConfigurationProfile(const ClientConnection& connection,
                                                 const ProfileIdentity& identity,
                                                 AppleVpnType type = AppleVpnType::L2tp,
                                                 const AppleProfileTrust& trust = {});

// Why the texts cannot go into a profile, or the empty string when they can: XML 1.0 has no way
// to carry the control characters other than tab, line feed and carriage return; and the IKEv2
// profile with the account needs the authority's certificate.
std::string appleProfileProblem(const ClientConnection& connection,
                                AppleVpnType type = AppleVpnType::L2tp,
                                const AppleProfileTrust& trust = {});

// Writes the profile to `path`, readable by its owner alone since it holds the shared secret.
// False when the texts cannot go into a profile or the file cannot be written.
bool writeAppleProfile(const ClientConnection& connection, const ProfileIdentity& identity,
                       const std::string& path, AppleVpnType type = AppleVpnType::L2tp,
                       const AppleProfileTrust& trust = {});

}  // namespace clients
