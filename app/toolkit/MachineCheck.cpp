/*
 * Lists the paths the application depends on, picks out those that do not exist and words the
 * alert text from them. Nothing here decides to quit: runApplication does that when the list of
 * missing parts is not empty.
 */
#include "app/toolkit/MachineCheck.h"

#include "foundation/FileManager.h"

namespace toolkit {

const std::vector<std::string>& drivenMachineParts() {
    static const std::vector<std::string> parts = {
        "/Library/Preferences/SystemConfiguration",
        "/Library/StartupItems",
        "/etc/ppp",
        "/var/log/ppp",
        "/usr/sbin/vpnd",
    };
    return parts;
}

std::vector<std::string> missingMachineParts(const std::vector<std::string>& parts) {
    // Keeps the order of the input: with only /etc/ppp and /usr/sbin/vpnd absent, the result is
    // those two in that order. An empty result means the machine passes.
    std::vector<std::string> missing;
    for (const std::string& part : parts) {
        if (!foundation::fileExistsAtPath(part)) missing.push_back(part);
    }
    return missing;
}

std::string outsideTheMachineMessage(const std::vector<std::string>& missing) {
    // One path a line: a path wrapped at its slashes reads badly.
    std::string list;
    for (const std::string& part : missing) list += part + "\n";
    return "This machine lacks what VPN Quillon drives:\n\n" + list +
           "\nIt has changed nothing and will quit. On Linux, start it from its source folder "
           "with\n\nsudo scripts/run\n\nwhich runs it inside its own sandbox machine.";
}

}  // namespace toolkit
