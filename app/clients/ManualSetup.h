// The connection typed by hand into a system's VPN settings (Android and others): each field with
// its value, in the order those settings screens show them.
#pragma once

#include <string>
#include <vector>

#include "app/clients/ClientConnection.h"

namespace clients {

struct ManualField {
    std::string label;
    std::string value;
    bool secret = false;  // hidden on screen until the user asks to see it
    std::string note;     // for a field with no value: what to do with it
};

// Name, type, server address, the two L2TP fields this server does not use, the pre-shared key,
// the account name and, when it is handed out, the password.
std::vector<ManualField> manualSetupFields(const ClientConnection& connection);

}  // namespace clients
