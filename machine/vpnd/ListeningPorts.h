// Whether a port of this network namespace is taken, as the kernel's socket diagnostics list its
// sockets: a TCP port that listens, a UDP port that is bound.
#pragma once

#include <vector>

namespace vpnd {

enum class Transport { udp, tcp };

// A socket that takes a port: its owner and its inode (what /proc/PID/fd names it by).
struct PortSocket {
    unsigned uid = 0;
    unsigned inode = 0;
};

// Each throws std::system_error when the kernel cannot be asked.
bool isPortTaken(Transport transport, int port);
std::vector<PortSocket> socketsTaking(Transport transport, int port);

}  // namespace vpnd
