#include "app/clients/ServerAddress.h"

#include <arpa/inet.h>

#include <cstdint>

namespace clients {

namespace {

bool isPrivateIPv4(std::uint32_t address) {
    const auto within = [&](std::uint32_t network, int bits) {
        return (address >> (32 - bits)) == (network >> (32 - bits));
    };
    return within(0x0a000000, 8) ||   // 10.0.0.0/8
           within(0xac100000, 12) ||  // 172.16.0.0/12
           within(0xc0a80000, 16) ||  // 192.168.0.0/16
           within(0x64400000, 10) ||  // 100.64.0.0/10, carrier-grade NAT
           within(0xa9fe0000, 16) ||  // 169.254.0.0/16, link-local
           within(0x7f000000, 8);     // loopback
}

bool isPrivateIPv6(const in6_addr& address) {
    const unsigned char first = address.s6_addr[0];
    const unsigned char second = address.s6_addr[1];
    return (first & 0xfe) == 0xfc ||                      // fc00::/7, unique local
           (first == 0xfe && (second & 0xc0) == 0x80) ||  // fe80::/10, link-local
           IN6_IS_ADDR_LOOPBACK(&address);
}

}  // namespace

AddressKind addressKind(std::string_view address) {
    if (address.find_first_not_of(" \t") == std::string_view::npos) return AddressKind::Empty;
    const std::string text(address);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return isPrivateIPv4(ntohl(v4.s_addr)) ? AddressKind::Private : AddressKind::Public;
    }
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        return isPrivateIPv6(v6) ? AddressKind::Private : AddressKind::Public;
    }
    return AddressKind::HostName;
}

std::string addressAdvice(AddressKind kind) {
    constexpr const char* kPorts =
        " The router must forward UDP ports 500 and 4500 (and TCP port 1723 for PPTP) to this "
        "machine.";
    switch (kind) {
        case AddressKind::Empty:
            return std::string(
                       "Type this server's public address or DNS name. Nothing can be "
                       "saved or copied without it.") +
                   kPorts;
        case AddressKind::Private:
            return std::string(
                       "A private address: only this local network reaches it. Away "
                       "from it, clients need the public address or a DNS name.") +
                   kPorts;
        case AddressKind::Public:
            return std::string("A public address: clients reach it from anywhere.") + kPorts;
        case AddressKind::HostName:
            return std::string("A DNS name: clients reach the address it names.") + kPorts;
    }
    return {};
}

}  // namespace clients
