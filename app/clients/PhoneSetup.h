// What a phone gets by scanning a QR code on the sheet: the texts it cannot take from a file.
#pragma once

#include <string>
#include <vector>

#include "app/clients/AppleProfile.h"
#include "app/clients/ClientConnection.h"
#include "app/clients/ManualSetup.h"

namespace clients {

// The fields to type into Android's VPN screen, one "Label: value" a line, in their order; the
// fields that stay empty are left out, and so are the secrets unless `withSecrets`.
std::string androidScanText(const std::vector<ManualField>& fields, bool withSecrets);

// For typing into an iPhone's or iPad's Settings ▸ VPN by hand: the type, the server (and for
// IKEv2 its remote ID) and the account, never a secret. The profile itself holds the shared
// secret and installs only from a file.
std::string appleScanText(const ClientConnection& connection,
                          AppleVpnType type = AppleVpnType::L2tp);

}  // namespace clients
