// Whether the machine the application runs on has what it drives: started anywhere else, it would
// show another machine's daemon as its own and write into folders that are not the VPN server's.
#pragma once

#include <string>
#include <vector>

namespace toolkit {

// The folders and the daemon that the application's command lines name, as a Mac has them.
const std::vector<std::string>& drivenMachineParts();

// The parts of `parts` that do not exist, in their order.
std::vector<std::string> missingMachineParts(const std::vector<std::string>& parts);

// The alert that says so, and how to start the application properly.
inline constexpr const char* kOutsideTheMachineTitle = "VPN Quillon cannot run on this machine";
std::string outsideTheMachineMessage(const std::vector<std::string>& missing);

}  // namespace toolkit
