// The profile file (.sswan) that the strongSwan app for Android imports: IKEv2 with EAP and the
// account, the server checked against the authority's certificate carried inside.
#pragma once

#include <string>
#include <string_view>

#include "app/clients/ClientConnection.h"

namespace clients {

// `text` as a JSON string, quotes included: the quote, the backslash and every control character
// escaped, all else as its UTF-8 bytes.
std::string jsonQuoted(std::string_view text);

// The profile as JSON: `uuid` (the app replaces the profile of the same UUID on import), the
// connection's name, type "ikev2-eap" (the app authenticates servers by certificate only and
// offers no pre-shared key), the server address as address and identity, the authority's
// certificate (`authorityBase64`, DER in base64) and the account as the EAP identity. The app
// asks for the password at the first connection: the file carries none.
std::string strongSwanProfile(const ClientConnection& connection, std::string_view uuid,
                              std::string_view authorityBase64);

}  // namespace clients
