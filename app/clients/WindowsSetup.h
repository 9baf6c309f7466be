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

// Windows sets up no IPSec security association with a server behind NAT until this value is set
// (run as administrator, then restart).
inline constexpr std::string_view kNatRegistryLine =
    "reg add HKLM\\SYSTEM\\CurrentControlSet\\Services\\PolicyAgent "
    "/v AssumeUDPEncapsulationContextOnSendRule /t REG_DWORD /d 2 /f";

}  // namespace clients
