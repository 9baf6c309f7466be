#include "machine/vpnd/ServingReport.h"

#include "machine/vpnd/CommaSeparated.h"

namespace vpnd {

namespace {

// "DNS server 10.0.0.1", "DNS servers 10.0.0.1, 10.0.0.2", "no search domain".
std::string listed(std::string_view noun, const std::vector<std::string>& items) {
    if (items.empty()) return "no " + std::string(noun);
    return std::string(noun) + (items.size() == 1 ? " " : "s ") + commaSeparated(items);
}

std::string serviceLine(const ServedService& service) {
    const std::string kind = service.subType == "L2TP" ? "L2TP over IPSec" : service.subType;
    return "serving " + service.name + " (" + kind + "): addresses " + service.firstAddress +
           " to " + service.lastAddress + ", " + listed("DNS server", service.dnsServers) + ", " +
           listed("search domain", service.searchDomains);
}

}  // namespace

std::vector<std::string> servingReport(const Served& served) {
    std::vector<std::string> lines;
    for (const ServedService& service : served.services) lines.push_back(serviceLine(service));
    lines.push_back("VPN account: " + served.accountName);
    return lines;
}

}  // namespace vpnd
