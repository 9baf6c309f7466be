#include "app/clients/ManualSetup.h"

namespace clients {

std::vector<ManualField> manualSetupFields(const ClientConnection& connection) {
    std::vector<ManualField> fields{
        {"Name", connection.name},
        {"Type", "L2TP/IPSec PSK"},
        {"Server address", connection.serverAddress},
        {"L2TP secret", "(not used: leave empty)"},
        {"IPSec identifier", "(not used: leave empty)"},
        {"IPSec pre-shared key", connection.sharedSecret, true},
        {"Username", connection.account},
    };
    fields.push_back(connection.password ? ManualField{"Password", *connection.password, true}
                                         : ManualField{"Password", "(the account's password)"});
    return fields;
}

}  // namespace clients
