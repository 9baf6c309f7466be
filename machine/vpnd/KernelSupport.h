// What this kernel offers the served protocols: PPP for every client link, ESP for L2TP over IPSec.
#pragma once

#include <optional>
#include <string>

namespace vpnd {

// Why no PPP link can be made ("/dev/ppp: No such device"); nullopt when the kernel has PPP.
std::optional<std::string> missingPpp();

// Why the kernel cannot take an ESP transport-mode SA, tried with a throw-away SA on the loopback
// address; nullopt when it can.
std::optional<std::string> missingEsp();

}  // namespace vpnd
