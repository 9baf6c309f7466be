// This machine's IPv4 addresses, for the user to pick the one clients reach the server at.
#pragma once

#include <string>
#include <vector>

namespace clients {

// The addresses of the interfaces that are up, loopback left out, in dotted form; each once.
std::vector<std::string> machineAddresses();

}  // namespace clients
