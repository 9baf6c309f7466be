#include "machine/vpnd/ListeningPorts.h"

#include <fstream>
#include <sstream>
#include <string>

namespace vpnd {

namespace {

// The states of /proc/net/tcp and /proc/net/udp (include/net/tcp_states.h).
constexpr int kListen = 0x0A;
constexpr int kClose = 0x07;  // what a bound UDP socket shows

bool listedIn(const std::string& table, int port, int state) {
    std::ifstream file(table);
    std::string line;
    std::getline(file, line);  // the heading
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, socketState;
        if (!(fields >> slot >> local >> remote >> socketState)) continue;
        const auto colon = local.rfind(':');
        if (colon == std::string::npos) continue;
        if (std::stoi(local.substr(colon + 1), nullptr, 16) == port &&
            std::stoi(socketState, nullptr, 16) == state) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isPortTaken(Transport transport, int port) {
    const std::string base = transport == Transport::udp ? "/proc/net/udp" : "/proc/net/tcp";
    const int state = transport == Transport::udp ? kClose : kListen;
    return listedIn(base, port, state) || listedIn(base + "6", port, state);
}

}  // namespace vpnd
