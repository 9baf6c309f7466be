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

std::vector<ManualField> manualSetupFields(const ClientConnection& connection) {
    std::vector<ManualField> fields{
        value("Name", connection.name),
        value("Type", "L2TP/IPSec PSK"),
        value("Server address", connection.serverAddress),
        note("L2TP secret", "Not used: leave it empty"),
        note("IPSec identifier", "Not used: leave it empty"),
        value("IPSec pre-shared key", connection.sharedSecret, true),
        value("Username", connection.account),
    };
    fields.push_back(connection.password
                         ? value("Password", *connection.password, true)
                         : note("Password", "The account's password, typed by its user"));
    return fields;
}

}  // namespace clients
