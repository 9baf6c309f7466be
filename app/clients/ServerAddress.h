// The address a client is given for this server: whether it can reach the server from anywhere,
// and what to tell the user about it.
#pragma once

#include <string>
#include <string_view>

namespace clients {

enum class AddressKind {
    Empty,     // nothing typed
    Private,   // an address only a local network reaches (RFC 1918, CGNAT, link-local, loopback)
    Public,    // an address the internet reaches
    HostName,  // a name, which the client's DNS turns into an address
};

AddressKind addressKind(std::string_view address);

// What the sheet says beside the address: which address to give, and what the router must let
// through.
std::string addressAdvice(AddressKind kind);

}  // namespace clients
