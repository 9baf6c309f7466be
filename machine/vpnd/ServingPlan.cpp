#include "machine/vpnd/ServingPlan.h"

#include <algorithm>

#include "machine/vpnd/CharonConfiguration.h"
#include "machine/vpnd/ConfigurationError.h"
#include "machine/vpnd/L2tpIpsecPeers.h"
#include "machine/vpnd/L2tpPptpConfiguration.h"
#include "machine/vpnd/PppdOptions.h"
#include "machine/vpnd/SessionLines.h"

namespace vpnd {

std::vector<ServicePlan> planServices(const Served& served) {
    const ServedService& first = served.services.front();
    const std::uint32_t firstAddress = ipv4Address(first.firstAddress, "the first address");
    const std::uint32_t lastAddress = ipv4Address(first.lastAddress, "the last address");
    for (const ServedService& service : served.services) {
        if (ipv4Address(service.firstAddress, "the first address") != firstAddress ||
            ipv4Address(service.lastAddress, "the last address") != lastAddress) {
            throw ConfigurationError("the services " + first.name + " and " + service.name +
                                     " name different address ranges");
        }
    }
    std::int64_t maximumSessions = 0;
    for (const ServedService& service : served.services) {
        if (service.maximumSessions > 0 &&
            (maximumSessions == 0 || service.maximumSessions < maximumSessions)) {
            maximumSessions = service.maximumSessions;
        }
    }
    // IKEv2 is served with L2TP over IPSec, in a block after the services' own, when the range
    // has an address for it.
    const std::size_t services = served.services.size();
    const bool servesL2tp =
        std::any_of(served.services.begin(), served.services.end(),
                    [](const ServedService& service) { return service.subType == "L2TP"; });
    const bool withIkev2 =
        servesL2tp && clientAddressCount(firstAddress, lastAddress, maximumSessions) > services;
    const AddressPlan addresses =
        planAddresses(firstAddress, lastAddress, services + (withIkev2 ? 1 : 0), maximumSessions);
    std::vector<ServicePlan> plans;
    for (std::size_t index = 0; index < services; ++index) {
        const ServedService& service = served.services[index];
        plans.push_back({service, addresses.serverAddress, addresses.pools[index],
                         withIkev2 && service.subType == "L2TP"
                             ? std::optional<AddressPool>(addresses.pools.back())
                             : std::nullopt});
    }
    return plans;
}

void writeGeneratedFiles(const RuntimeFolder& folder, const RuntimeLayout& layout,
                         const std::vector<ServicePlan>& plans,
                         const std::optional<Ikev2Eap>& eap) {
    bool verbose = false;
    for (const ServicePlan& plan : plans) {
        verbose = verbose || plan.service.ppp.verbose;
        folder.writeFile(layout.pppdOptions(plan.fileSuffix()), pppdOptions(layout, plan), 0600);
        folder.writeFile(layout.ipUp(plan.fileSuffix()),
                         sessionHookScript(layout, "up", plan.service.subType), 0700);
        folder.writeFile(layout.ipDown(plan.fileSuffix()),
                         sessionHookScript(layout, "down", plan.service.subType), 0700);
        if (plan.isL2tp()) {
            folder.writeFile(layout.swanctlConf(), swanctlConf(plan, layout, eap), 0600);
            folder.writeFile(layout.l2tpUpdown(), l2tpIpsecUpdownScript(layout), 0700);
            if (plan.ikev2Pool) {
                folder.writeFile(layout.ikev2Updown("psk"), ikev2UpdownScript(layout, std::nullopt),
                                 0700);
                if (eap) {
                    folder.writeFile(layout.ikev2Updown("eap"),
                                     ikev2UpdownScript(layout, eap->account), 0700);
                    // swanctl loads credentials from the folders beside its configuration.
                    for (const char* kind : {"x509", "ecdsa"}) {
                        folder.link(eap->credentials + "/" + kind, layout.path(kind));
                    }
                }
            }
            folder.writeFile(layout.xl2tpdConf(), xl2tpdConf(layout, plan), 0600);
        } else {
            folder.writeFile(layout.pptpdConf(), pptpdConf(layout, plan), 0600);
        }
    }
    folder.writeFile(layout.strongswanConf(), strongswanConf(layout, verbose), 0600);
}

}  // namespace vpnd
