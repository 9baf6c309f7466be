// How the configured address range is shared out: one address for the server's end of every
// PPP link, the rest split between the services so that no two clients are ever given the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vpnd {

struct AddressPool {
    std::uint32_t first = 0;  // host order
    std::uint32_t count = 0;

    std::uint32_t last() const { return first + count - 1; }
    bool operator==(const AddressPool&) const = default;
};

struct AddressPlan {
    std::uint32_t serverAddress = 0;  // the range's first address
    std::vector<AddressPool> pools;   // the blocks, in the order asked for

    bool operator==(const AddressPlan&) const = default;
};

// An address as the application's check reads it (inet_aton: "10.1" is 10.0.0.1), in host order;
// nullopt when it is none.
std::optional<std::uint32_t> parseIPv4(const std::string& text);
// The same, throwing ConfigurationError naming `what` when it is none.
std::uint32_t ipv4Address(const std::string& text, const std::string& what);
std::string dottedQuad(std::uint32_t address);

// The sessions of all services together when the configuration sets no maximum: what the
// application writes, and a bound on the daemons' files and address lists for any range.
inline constexpr std::int64_t kSessionsWithoutMaximum = 128;

// How many addresses of the range from `first` to `last` go to clients: those after the server's,
// at most `maximumSessions` of them (kSessionsWithoutMaximum when that is 0); 0 when `last` is not
// after `first`.
std::uint64_t clientAddressCount(std::uint32_t first, std::uint32_t last,
                                 std::int64_t maximumSessions);

// The server takes `first`; the client addresses after it go to `blocks` consecutive blocks, the
// earlier blocks taking the larger share. Throws ConfigurationError when `last` is before `first`,
// when `first` is the network or broadcast address of the /24 it lies in (x.x.x.0 or x.x.x.255,
// which cannot be the server's end of a link), or when the range leaves a block no address.
AddressPlan planAddresses(std::uint32_t first, std::uint32_t last, std::size_t blocks,
                          std::int64_t maximumSessions);

}  // namespace vpnd
