// pppd's dumps of an authentication exchange (with its debug option, which pptpd's own debug
// passes on): CHAP challenges and responses with the peer's name are MS-CHAPv2 material to crack
// offline, and never reach the log.
#pragma once

#include <string_view>

namespace vpnd {

// True for a packet line of CHAP, PAP or EAP: "rcvd [CHAP Challenge id=0x1 <...>, name = ...]".
bool isAuthenticationDump(std::string_view pppdLine);

}  // namespace vpnd
