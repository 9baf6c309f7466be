#include "app/clients/ManualSetup.h"

namespace clients {

namespace {

ManualField value(std::string label, std::string text, bool secret = false) {
    return {std::move(label), std::move(text), secret, {}};
}

ManualField note(std::string label, std::string text) {
    return {std::move(label), {}, false, std::move(text)};
}

}  // namespace

std::string manualSetupTypeName(ManualSetupType type) {
    switch (type) {
        case ManualSetupType::Ikev2Mschapv2:
            return "IKEv2/IPSec MSCHAPv2";
        case ManualSetupType::Ikev2Psk:
            return "IKEv2/IPSec PSK";
        case ManualSetupType::L2tpPsk:
            return "L2TP/IPSec PSK";
    }
    return {};
}

std::vector<ManualField> manualSetupFields(const ClientConnection& connection,
                                           ManualSetupType type) {
    std::vector<ManualField> fields{
        value("Name", connection.name),
        value("Type", manualSetupTypeName(type)),
        value("Server address", connection.serverAddress),
    };
    const ManualField password =
        connection.password ? value("Password", *connection.password, true)
                            : note("Password", "The account's password, typed by its user");
    switch (type) {
        case ManualSetupType::Ikev2Mschapv2:
            // The phone checks the server's certificate by the server address.
            fields.push_back(value("IPSec identifier", connection.account));
            fields.push_back(note("IPSec CA certificate", "The one Save Certificate… wrote"));
            fields.push_back(note("IPSec server certificate", "Received from server"));
            fields.push_back(value("Username", connection.account));
            fields.push_back(password);
            break;
        case ManualSetupType::Ikev2Psk:
            fields.push_back(value("IPSec identifier", connection.account));
            fields.push_back(value("IPSec pre-shared key", connection.sharedSecret, true));
            break;
        case ManualSetupType::L2tpPsk:
            fields.push_back(note("L2TP secret", "Not used: leave it empty"));
            fields.push_back(note("IPSec identifier", "Not used: leave it empty"));
            fields.push_back(value("IPSec pre-shared key", connection.sharedSecret, true));
            fields.push_back(value("Username", connection.account));
            fields.push_back(password);
            break;
    }
    return fields;
}

}  // namespace clients
