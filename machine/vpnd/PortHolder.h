// Who holds a port that the server needs, in words for the log.
#pragma once

#include <string>

#include "machine/vpnd/ListeningPorts.h"

namespace vpnd {

// "python3 (pid 42) of user nobody" for each process that holds a socket taking the port, joined
// by ", "; "a socket of user nobody" for one no process of this machine holds; empty when the
// port is free. Throws std::system_error when the kernel cannot be asked.
std::string portHolders(Transport transport, int port);

}  // namespace vpnd
