// Whether a port of this network namespace is taken, as the kernel lists its sockets in
// /proc/net: a TCP port that listens, a UDP port that is bound.
#pragma once

namespace vpnd {

enum class Transport { udp, tcp };

bool isPortTaken(Transport transport, int port);

}  // namespace vpnd
