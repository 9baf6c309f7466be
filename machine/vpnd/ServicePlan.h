// One service as the daemons are told to serve it: the configuration's values with its share of
// the address range.
#pragma once

#include <optional>
#include <string>

#include "machine/vpnd/AddressPlan.h"
#include "machine/vpnd/ServerConfiguration.h"

namespace vpnd {

struct ServicePlan {
    ServedService service;
    std::uint32_t serverAddress = 0;
    AddressPool pool;
    // L2TP over IPSec only: the block of IKEv2's clients, which charon serves beside it, when the
    // range leaves IKEv2 one.
    std::optional<AddressPool> ikev2Pool;

    bool isL2tp() const { return service.subType == "L2TP"; }
    // "l2tp" or "pptp": the suffix of its files in the runtime folder.
    std::string fileSuffix() const { return isL2tp() ? "l2tp" : "pptp"; }
};

}  // namespace vpnd
