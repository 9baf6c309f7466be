#include "app/clients/AppleProfile.h"

#include <string_view>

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

}  // namespace

PlistValue appleConfigurationProfile(const ClientConnection& connection,
                                     const ProfileIdentity& identity) {
    const Dictionary vpnPayload{
        {"PayloadType", "com.apple.vpn.managed"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identity.identifier + ".vpn"},
        {"PayloadUUID", identity.payloadUUID},
        {"PayloadDisplayName", "VPN"},
        {"UserDefinedName", connection.name},
        {"VPNType", "L2TP"},
        {"PPP", pppDictionary(connection)},
        {"IPSec",
         Dictionary{
             {"AuthenticationMethod", "SharedSecret"},
             {"LocalIdentifierType", "KeyID"},
             {"SharedSecret", PlistValue::Data{connection.sharedSecret}},
         }},
        {"IPv4", Dictionary{{"OverridePrimary", 1}}},
    };
    return Dictionary{
        {"PayloadType", "Configuration"},
        {"PayloadVersion", 1},
        {"PayloadIdentifier", identity.identifier},
        {"PayloadUUID", identity.profileUUID},
        {"PayloadDisplayName", connection.name},
        {"PayloadContent", PlistValue::Array{vpnPayload}},
    };
}

std::string appleProfileProblem(const ClientConnection& connection) {
    const std::pair<const char*, std::string> texts[] = {
        {"connection name", connection.name},
        {"server address", connection.serverAddress},
        {"account name", connection.account},
        {"password", connection.password.value_or("")},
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
                       const std::string& path) {
    if (!appleProfileProblem(connection).empty()) return false;
    return foundation::writePropertyListToFile(appleConfigurationProfile(connection, identity),
                                               path, foundation::FileAccess::OwnerOnly);
}

}  // namespace clients
