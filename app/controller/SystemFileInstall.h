// Puts a file that the user writes into a system folder as root, with the owner and mode it needs.
#pragma once

#include <functional>
#include <string>

#include "app/controller/ServerFiles.h"

class VPN_VantorelAppDelegate;

// Writes the file into a fresh staging folder with `write` and installs it with administrator
// rights; then, once the install line has run, so that no secret stays readable by everyone or
// owned by the user, sets its owner and mode in one more administrator line. False, with nothing
// installed, when no staging folder could be made or `write` failed. Whether the administrator
// lines succeeded is not known here.
bool installSystemFile(VPN_VantorelAppDelegate& controller, const SystemFile& file,
                       const std::function<bool(const std::string& stagingPath)>& write);
