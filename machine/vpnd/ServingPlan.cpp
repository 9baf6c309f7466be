#include "machine/vpnd/ServingPlan.h"

#include "machine/vpnd/CharonConfiguration.h"
#include "machine/vpnd/ConfigurationError.h"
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
    const AddressPlan addresses =
        planAddresses(firstAddress, lastAddress, served.services.size(), maximumSessions);
    std::vector<ServicePlan> plans;
    for (std::size_t index = 0; index < served.services.size(); ++index) {
        plans.push_back({served.services[index], addresses.serverAddress, addresses.pools[index]});
    }
    return plans;
}

void writeGeneratedFiles(const RuntimeFolder& folder, const RuntimeLayout& layout,
                         const std::vector<ServicePlan>& plans) {
    bool verbose = false;
    for (const ServicePlan& plan : plans) {
        verbose = verbose || plan.service.ppp.verbose;
        folder.writeFile(layout.pppdOptions(plan.fileSuffix()), pppdOptions(layout, plan), 0600);
        folder.writeFile(layout.ipUp(plan.fileSuffix()),
                         sessionHookScript(layout, "up", plan.service.subType), 0700);
        folder.writeFile(layout.ipDown(plan.fileSuffix()),
                         sessionHookScript(layout, "down", plan.service.subType), 0700);
        if (plan.isL2tp()) {
            folder.writeFile(layout.swanctlConf(), swanctlConf(plan), 0600);
            folder.writeFile(layout.xl2tpdConf(), xl2tpdConf(layout, plan), 0600);
        } else {
            folder.writeFile(layout.pptpdConf(), pptpdConf(layout, plan), 0600);
        }
    }
    folder.writeFile(layout.strongswanConf(), strongswanConf(layout, verbose), 0600);
}

}  // namespace vpnd
