// The connection on Windows: the one PowerShell line that creates it, and the registry change
// Windows needs to reach a server behind NAT.
#pragma once

#include <string>
#include <string_view>

#include "app/clients/ClientConnection.h"

namespace clients {

// `text` as one single-quoted PowerShell string: every quote character inside is doubled.
// PowerShell takes the typographic single quotes U+2018, U+2019, U+201A and U+201B as quotes too,
// so they are doubled like the apostrophe.
std::string powerShellQuoted(std::string_view text);

// Add-VpnConnection for L2TP over IPSec with the pre-shared key and MS-CHAPv2, encryption
// required, without asking about the key's plain-text channel (-Force), and remembering the
// account and password the user types at the first connection.
std::string addVpnConnectionLine(const ClientConnection& connection);

// Remove-VpnConnection of a connection of the same name (without asking, and without an error
// when there is none), then Add-VpnConnection: a line that can be run again after a change.
std::string replaceVpnConnectionLine(const ClientConnection& connection);

// The same line with the shared secret left out as a word PowerShell refuses to run
// ("<" is reserved), so that a line copied by hand from the screen cannot set a wrong key.
std::string replaceVpnConnectionLineHidingTheSecret(const ClientConnection& connection);
inline constexpr std::string_view kHiddenSecretWord = "<hidden:copy-the-line-or-show-secrets>";

// The IKEv2 connection with EAP-MSCHAPv2, in one line for a PowerShell run as administrator:
// writes the authority's certificate (`authorityBase64`, the DER in base64) as a PEM file to the
// temporary folder, imports it as a trusted root of the machine and deletes the file; replaces
// the connection of the same name; and sets the IPsec proposals to ones the server accepts
// (IKE: AES-256-CBC, SHA-384, ECP-384; ESP: AES-256-GCM, no PFS). It holds no secret: Windows
// asks for the account and its password at the first connection, and remembers them.
std::string replaceIkev2ConnectionLine(const ClientConnection& connection,
                                       std::string_view authorityBase64);

// Windows sets up no IPSec security association with a server behind NAT until this value is set
// (run as administrator, then restart).
inline constexpr std::string_view kNatRegistryLine =
    "reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\PolicyAgent "
    "/v AssumeUDPEncapsulationContextOnSendRule /t REG_DWORD /d 2 /f";

}  // namespace clients
