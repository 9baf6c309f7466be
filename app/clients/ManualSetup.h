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

// The types of Android's own VPN screen this server serves, IKEv2 first: Android 12 and later
// offer no L2TP.
enum class ManualSetupType { Ikev2Mschapv2, Ikev2Psk, L2tpPsk };

// The type as Android's VPN screen names it.
std::string manualSetupTypeName(ManualSetupType type);

// Name, type and server address, then by type: IKEv2/IPSec MSCHAPv2: the IPSec identifier (the
// account), the CA certificate and the server certificate to choose, the account name and the
// password; IKEv2/IPSec PSK: the IPSec identifier and the pre-shared key; L2TP/IPSec PSK: the two
// L2TP fields this server does not use, the pre-shared key, the account name and the password.
// The password only when it is handed out.
std::vector<ManualField> manualSetupFields(const ClientConnection& connection,
                                           ManualSetupType type = ManualSetupType::L2tpPsk);

}  // namespace clients
