// Puts a file that the user writes into a system folder as root, with the owner and mode it needs.
#pragma once

#include <functional>
#include <string>

class VPN_VantorelAppDelegate;

// An installed file and how it gets there.
struct SystemFile {
    const char* folder;          // the destination of the install line, with its trailing slash
    const char* name;            // the file's name, in the staging folder as in `folder`
    const char* installCommand;  // the install tool and its options, e.g. "/bin/cp -f"
    const char* owner;           // owner and group for chown, e.g. "root:admin"
    const char* mode;            // for chmod, e.g. "640"

    std::string path() const { return std::string(folder) + name; }
};

// Writes the file into a fresh staging folder with `write` and installs it with administrator
// rights; then, once the install line has run, so that no secret stays readable by everyone or
// owned by the user, sets its owner and mode in one more administrator line. False, with nothing
// installed, when no staging folder could be made or `write` failed. Whether the administrator
// lines succeeded is not known here.
bool installSystemFile(VPN_VantorelAppDelegate& controller, const SystemFile& file,
                       const std::function<bool(const std::string& stagingPath)>& write);
