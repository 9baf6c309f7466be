// The IPv4 subnets of the machine's interfaces on which pppd's proxy ARP can make a client appear,
// and whether the clients' range lies in one of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/vpnd/AddressPlan.h"

namespace vpnd {

struct Subnet {
    std::string interface;
    std::uint32_t network = 0;  // host order, as `mask`
    std::uint32_t mask = 0;
};

// The subnets of the interfaces that are up and use ARP on a broadcast medium (Ethernet, a
// bridge, a veth), as pppd's proxyarp looks for them; not the loopback nor point-to-point links.
std::vector<Subnet> proxyArpSubnets();

// The subnet that holds every address of `range`, when one does.
const Subnet* subnetHolding(const AddressPool& range, const std::vector<Subnet>& subnets);

}  // namespace vpnd
