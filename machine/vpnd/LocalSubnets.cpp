#include "machine/vpnd/LocalSubnets.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vpnd {

namespace {

std::uint32_t hostOrder(const sockaddr* address) {
    return ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
}

}  // namespace

std::vector<Subnet> proxyArpSubnets() {
    std::vector<Subnet> subnets;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return subnets;
    // The loopback and point-to-point links (PPP, tunnels) have no broadcast.
    constexpr unsigned kWanted = IFF_UP | IFF_BROADCAST;
    for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_netmask == nullptr ||
            entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & kWanted) != kWanted ||
            (entry->ifa_flags & IFF_NOARP) != 0) {
            continue;
        }
        const std::uint32_t mask = hostOrder(entry->ifa_netmask);
        subnets.push_back({entry->ifa_name, hostOrder(entry->ifa_addr) & mask, mask});
    }
    ::freeifaddrs(interfaces);
    return subnets;
}

const Subnet* subnetHolding(const AddressPool& range, const std::vector<Subnet>& subnets) {
    for (const Subnet& subnet : subnets) {
        if (range.count > 0 && (range.first & subnet.mask) == subnet.network &&
            (range.last() & subnet.mask) == subnet.network) {
            return &subnet;
        }
    }
    return nullptr;
}

}  // namespace vpnd
