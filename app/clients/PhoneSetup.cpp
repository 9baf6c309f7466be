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

std::string appleScanText(const ClientConnection& connection) {
    return "Type: L2TP\nDescription: " + connection.name + "\nServer: " + connection.serverAddress +
           "\nAccount: " + connection.account + "\n";
}

}  // namespace clients
