// Whether a port of this network namespace is taken, as the kernel's socket diagnostics list its
// sockets: a TCP port that listens, a UDP port that is bound.
#pragma once

namespace vpnd {

enum class Transport { udp, tcp };

// Throws std::system_error when the kernel cannot be asked.
bool isPortTaken(Transport transport, int port);

}  // namespace vpnd
