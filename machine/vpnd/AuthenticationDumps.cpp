#include "machine/vpnd/AuthenticationDumps.h"

namespace vpnd {

bool isAuthenticationDump(std::string_view pppdLine) {
    if (!pppdLine.starts_with("rcvd [") && !pppdLine.starts_with("sent [")) return false;
    const std::string_view packet = pppdLine.substr(6);
    for (const std::string_view protocol : {"CHAP ", "PAP ", "EAP "}) {
        if (packet.starts_with(protocol)) return true;
    }
    return false;
}

}  // namespace vpnd
