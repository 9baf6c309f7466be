// What IKEv2 needs before charon starts: the server's certificate for its EAP clients, made or
// brought up to date in the state folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine/vpnd/DaemonLog.h"
#include "machine/vpnd/DaemonStart.h"
#include "machine/vpnd/Ikev2Configuration.h"
#include "machine/vpnd/ServicePlan.h"

namespace vpnd {

// The EAP connection's account and certificate when IKEv2 is planned and its certificate could
// be made (the log says why not otherwise: IKEv2 is then served with the shared secret alone).
std::optional<Ikev2Eap> prepareIkev2(const Served& served, const std::vector<ServicePlan>& plans,
                                     const std::string& stateFolder, const DaemonLog& log);

}  // namespace vpnd
