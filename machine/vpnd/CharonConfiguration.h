// charon's configuration: strongswan.conf (plugins, the vici socket, logging to standard error)
// and swanctl.conf (the IKEv1 connection of L2TP over IPSec and its shared secret, and IKEv2's
// beside it).
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/Ikev2Configuration.h"
#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

std::string strongswanConf(const RuntimeLayout& layout, bool verbose);

// The connection any peer may open with the shared secret: IKEv1 Main Mode with the proposals of
// the common L2TP clients, an ESP transport-mode child for udp/1701 and NAT traversal. The secret
// is written in hexadecimal, so that no byte of it can change what the file says. When the plan
// has an IKEv2 block, IKEv2's connections, its pool and, with `eap`, the account's EAP secret.
std::string swanctlConf(const ServicePlan& l2tp, const RuntimeLayout& layout,
                        const std::optional<Ikev2Eap>& eap);

}  // namespace vpnd
