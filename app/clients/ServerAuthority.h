// The certificate authority vpnd made for IKEv2 and the names its server certificate carries, as
// the server publishes them for clients to trust it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clients {

inline constexpr const char* kAuthorityCertificatePath = "/var/lib/vpnd/ca.pem";
inline constexpr const char* kCertificateNamesPath = "/var/lib/vpnd/names";
// The administrator's own names, which the certificate gets at the server's next start.
inline constexpr const char* kExtraServerNamesPath = "/var/lib/vpnd/server-names";
// The common name vpnd gives its authority: what Apple's clients check the issuer by.
inline constexpr std::string_view kAuthorityCommonName = "VPN Quillon certificate authority";

// Why nothing that checks the server's certificate can be handed out yet.
inline constexpr const char* kNoAuthorityYet = "Start the server once to make its certificate.";

struct ServerAuthority {
    // The authority's certificate as base64 DER, absent until the server first starts with L2TP
    // (or when the file holds no certificate).
    std::optional<std::string> certificateBase64;
    std::vector<std::string> names;       // every name the server certificate carries
    std::vector<std::string> extraNames;  // the administrator's own, as installed for the server
};

ServerAuthority readServerAuthority(const std::string& certificatePath = kAuthorityCertificatePath,
                                    const std::string& namesPath = kCertificateNamesPath,
                                    const std::string& extraNamesPath = kExtraServerNamesPath);

// The base64 body of the one certificate in `pem`, its lines joined; nullopt when `pem` holds no
// certificate or anything but base64 between its markers.
std::optional<std::string> pemCertificateBase64(std::string_view pem);

// The bytes `base64` stands for; nullopt when it is not strict base64.
std::optional<std::string> base64Decoded(std::string_view base64);

// The certificate as a PEM file: the base64 in lines of 64 between the markers.
std::string pemOfBase64(std::string_view base64);

// What the sheet says of the certificate for a client that dials `address`: that the server must
// start once to make it, or that EAP clients will refuse it as it does not name the address (the
// shared secret works either way) or not before the server's next start, or that they can check
// it.
std::string certificateAdvice(const ServerAuthority& authority, std::string_view address);

// Whether the certificate could be made to name `address`: there is one, it names neither the
// address nor will at the next start, and the address is a name a certificate can carry.
bool canAddToCertificate(const ServerAuthority& authority, std::string_view address);

// Whether a client that dials `address` finds it among the certificate's names (host names
// compared without regard to case).
bool certificateNamesInclude(const std::vector<std::string>& names, std::string_view address);

}  // namespace clients
