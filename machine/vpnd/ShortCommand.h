// A short helper command the daemon runs to its end (nft, ip, swanctl), its output discarded.
#pragma once

#include <string>
#include <vector>

namespace vpnd {

// Answers the command's exit status; -1 when it could not run or was killed.
int runShortCommand(const std::vector<std::string>& arguments);

}  // namespace vpnd
