#include "machine/vpnd/AddressPlan.h"

#include <arpa/inet.h>

#include <algorithm>

#include "machine/vpnd/ConfigurationError.h"

namespace vpnd {

std::optional<std::uint32_t> parseIPv4(const std::string& text) {
    in_addr address{};
    if (::inet_aton(text.c_str(), &address) != 1) return std::nullopt;
    return ntohl(address.s_addr);
}

std::uint32_t ipv4Address(const std::string& text, const std::string& what) {
    const auto address = parseIPv4(text);
    if (!address) throw ConfigurationError(what + " \"" + text + "\" is not an IPv4 address");
    return *address;
}

std::string dottedQuad(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.' +
           std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

std::uint64_t clientAddressCount(std::uint32_t first, std::uint32_t last,
                                 std::int64_t maximumSessions) {
    if (last <= first) return 0;
    const std::int64_t sessions = maximumSessions > 0 ? maximumSessions : kSessionsWithoutMaximum;
    return std::min<std::uint64_t>(std::uint64_t{last} - first,
                                   static_cast<std::uint64_t>(sessions));
}

AddressPlan planAddresses(std::uint32_t first, std::uint32_t last, std::size_t blocks,
                          std::int64_t maximumSessions) {
    if (last < first) {
        throw ConfigurationError("the address range ends at " + dottedQuad(last) +
                                 ", before its start " + dottedQuad(first));
    }
    const std::uint32_t lastByte = first & 0xff;
    if (lastByte == 0 || lastByte == 0xff) {
        throw ConfigurationError("the address range starts at " + dottedQuad(first) +
                                 ", a network or broadcast address: the server takes the first "
                                 "address for its end of the clients' links");
    }
    const std::uint64_t clients = clientAddressCount(first, last, maximumSessions);
    if (clients < blocks) {
        throw ConfigurationError("the address range " + dottedQuad(first) + " to " +
                                 dottedQuad(last) + " is too small: the server takes " +
                                 dottedQuad(first) + " and each service needs one more");
    }
    AddressPlan plan{first, {}};
    std::uint32_t next = first + 1;
    for (std::size_t index = 0; index < blocks; ++index) {
        const std::uint64_t share = clients / blocks + (index < clients % blocks ? 1 : 0);
        plan.pools.push_back({next, static_cast<std::uint32_t>(share)});
        next += static_cast<std::uint32_t>(share);
    }
    return plan;
}

}  // namespace vpnd
