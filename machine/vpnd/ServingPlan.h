// The services as the daemons serve them, and the files that tell the daemons so.
#pragma once

#include <vector>

#include "machine/vpnd/DaemonStart.h"
#include "machine/vpnd/Ikev2Configuration.h"
#include "machine/vpnd/RuntimeFolder.h"
#include "machine/vpnd/RuntimeLayout.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

// Every service's share of the range (the services must name the same one). Throws
// ConfigurationError when the range cannot be shared out.
std::vector<ServicePlan> planServices(const Served& served);

// Writes the configurations of charon, xl2tpd, pptpd and pppd, and the session hooks, for the
// services planned, with IKEv2's EAP connection when `eap` is given. Files with a secret are mode
// 600, the hooks 700.
void writeGeneratedFiles(const RuntimeFolder& folder, const RuntimeLayout& layout,
                         const std::vector<ServicePlan>& plans, const std::optional<Ikev2Eap>& eap);

}  // namespace vpnd
