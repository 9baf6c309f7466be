#include "app/clients/PhoneSetup.h"

namespace clients {

std::string androidScanText(const std::vector<ManualField>& fields, bool withSecrets) {
    std::string text;
    for (const ManualField& field : fields) {
        if (field.value.empty() || (field.secret && !withSecrets)) continue;
        text += field.label + ": " + field.value + "\n";
    }
    return text;
}

std::string appleScanText(const ClientConnection& connection, AppleVpnType type) {
    if (type == AppleVpnType::L2tp) {
        return "Type: L2TP\nDescription: " + connection.name +
               "\nServer: " + connection.serverAddress + "\nAccount: " + connection.account + "\n";
    }
    return "Type: IKEv2\nDescription: " + connection.name +
           "\nServer: " + connection.serverAddress + "\nRemote ID: " + connection.serverAddress +
           "\nLocal ID: " + connection.account +
           (type == AppleVpnType::Ikev2WithAccount
                ? "\nUser Authentication: Username\nUsername: " + connection.account
                : std::string("\nUser Authentication: None")) +
           "\n";
}

}  // namespace clients
