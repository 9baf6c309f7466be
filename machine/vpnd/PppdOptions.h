// The options file of a service's pppd: MS-CHAPv2 required and every other authenticator
// refused, the offered DNS servers, LCP echoes, MPPE for PPTP, and the hooks that log sessions.
#pragma once

#include <string>

#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

// proxyarp is always given: pppd itself answers for a client only when its address lies in the
// subnet of one of the machine's Ethernet interfaces, so that the client reaches that network.
std::string pppdOptions(const RuntimeLayout& layout, const ServicePlan& plan);

}  // namespace vpnd
