// charon's configuration: strongswan.conf (plugins, the vici socket, logging to standard error)
// and swanctl.conf (the IKEv1 connection of L2TP over IPSec and its shared secret).
#pragma once

#include <string>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

std::string strongswanConf(const RuntimeLayout& layout, bool verbose);

// The connection any peer may open with the shared secret: IKEv1 Main Mode with the proposals of
// the common L2TP clients, an ESP transport-mode child for udp/1701 and NAT traversal. The secret
// is written in hexadecimal, so that no byte of it can change what the file says.
std::string swanctlConf(const ServicePlan& l2tp);

}  // namespace vpnd
