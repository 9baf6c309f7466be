#include "app/clients/AppleProfile.h"

#include <string_view>

#include "app/clients/ServerAuthority.h"

namespace clients {

namespace {

using foundation::PlistValue;
using Dictionary = PlistValue::Dictionary;

bool fitsXml(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    }
    return true;
}

Dictionary pppDictionary(const ClientConnection& connection) {
    Dictionary ppp{
        {"AuthName", connection.account},
        {"CommRemoteAddress", connection.serverAddress},
    };
    if (connection.password) ppp.emplace("AuthPassword", *connection.password);
    return ppp;
}

// AES-256-GCM with SHA2-384 and group 20 (ECP-384): the first of the server's proposals. Without
// PFS (EnablePFS left at 0) the child's rekeying needs no group, as the server offers none.
Dictionary securityAssociation() {
    return Dictionary{
        {"EncryptionAlgorithm", "AES-256-GCM"},
        {"IntegrityAlgorithm", "SHA2-384"},
        {"DiffieHellmanGroup", 20},
        {"LifeTimeInMinutes", 1440},
    };
}

Dictionary ikev2Dictionary(const ClientConnection& connection, AppleVpnType type) {
    Dictionary ikev2{
        {"RemoteAddress", connection.serverAddress},
        {"RemoteIdentifier", connection.serverAddress},
        {"LocalIdentifier", connection.account},
        {"DeadPeerDetectionRate", "Medium"},
        {"IKESecurityAssociationParameters", securityAssociation()},
        {"ChildSecurityAssociationParameters", securityAssociation()},
    };
    if (type == AppleVpnType::Ikev2WithSharedSecret) {
        ikev2.emplace("AuthenticationMethod", "SharedSecret");
        ikev2.emplace("SharedSecret", connection.sharedSecret);
        return ikev2;
    }
    // EAP alone: the client proves itself by the account, the server by its certificate.
    ikev2.emplace("AuthenticationMethod", "None");
    ikev2.emplace("ExtendedAuthEnabled", 1);
    ikev2.emplace("AuthName", connection.account);
    if (connection.password) ikev2.emplace("AuthPassword", *connection.password);
    ikev2.emplace("ServerCertificateIssuerCommonName", std::string(kAuthorityCommonName));
    // The server signs with an ECDSA P-384 key; Apple's clients take RSA unless told.
    ikev2.emplace("CertificateType", "ECDSA384");
    return ikev2;
}

Dictionary vpnPayload(const ClientConnection& connection, const ProfileIdentity& identity,
                      AppleVpnType type) {
    Dictionary payload{
        {"PayloadType", "com.apple.vpn.managed"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identity.identifier + ".vpn"},
        {"PayloadUUID", identity.payloadUUID},
        {"PayloadDisplayName", "VPN"},
        {"UserDefinedName", connection.name},
        {"IPv4", Dictionary{{"OverridePrimary", 1}}},
    };
    if (type == AppleVpnType::L2tp) {
        payload.emplace("VPNType", "L2TP");
        payload.emplace("PPP", pppDictionary(connection));
        payload.emplace("IPSec", Dictionary{
                                     {"AuthenticationMethod", "SharedSecret"},
                                     {"LocalIdentifierType", "KeyID"},
                                     {"SharedSecret", PlistValue::Data{connection.sharedSecret}},
                                 });
    } else {
        payload.emplace("VPNType", "IKEv2");
        payload.emplace("IKEv2", ikev2Dictionary(connection, type));
    }
    return payload;
}

Dictionary authorityPayload(const ProfileIdentity& identity, const AppleProfileTrust& trust) {
    return Dictionary{
        {"PayloadType", "com.apple.security.root"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identity.identifier + ".authority"},
        {"PayloadUUID", identity.certificateUUID},
        {"PayloadDisplayName", std::string(kAuthorityCommonName)},
        {"PayloadCertificateFileName", "VPN Quillon authority.cer"},
        {"PayloadContent", PlistValue::Data{trust.authorityDer}},
    };
}

}  // namespace

PlistValue appleConfigurationProfile(const ClientConnection& connection,
                                     const ProfileIdentity& identity, AppleVpnType type,
                                     const AppleProfileTrust& trust) {
    PlistValue::Array content{vpnPayload(connection, identity, type)};
    if (type == AppleVpnType::Ikev2WithAccount) {
        content.emplace_back(authorityPayload(identity, trust));
    }
    return Dictionary{
        {"PayloadType", "Configuration"},           {"PayloadVersion", 1},
        {"PayloadIdentifier", identity.identifier}, {"PayloadUUID", identity.profileUUID},
        {"PayloadDisplayName", connection.name},    {"PayloadContent", content},
    };
}

std::string appleProfileProblem(const ClientConnection& connection, AppleVpnType type,
                                const AppleProfileTrust& trust) {
    if (type == AppleVpnType::Ikev2WithAccount && trust.authorityDer.empty()) {
        return kNoAuthorityYet;
    }
    // L2TP carries the shared secret as data, IKEv2 as a string.
    const std::string secretText =
        type == AppleVpnType::Ikev2WithSharedSecret ? connection.sharedSecret : std::string();
    const std::pair<const char*, std::string> texts[] = {
        {"connection name", connection.name}, {"server address", connection.serverAddress},
        {"account name", connection.account}, {"password", connection.password.value_or("")},
        {"shared secret", secretText},
    };
    for (const auto& [what, text] : texts) {
        if (!fitsXml(text)) {
            return std::string("The ") + what +
                   " holds a control character, which a profile cannot carry.";
        }
    }
    return {};
}

bool writeAppleProfile(const ClientConnection& connection, const ProfileIdentity& identity,
                       const std::string& path, AppleVpnType type, const AppleProfileTrust& trust) {
    if (!appleProfileProblem(connection, type, trust).empty()) return false;
    return foundation::writePropertyListToFile(
        appleConfigurationProfile(connection, identity, type, trust), path,
        foundation::FileAccess::OwnerOnly);
}

}  // namespace clients
