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
    std::vector<std::string> missing;
    for (const std::string& part : parts) {
        if (!foundation::fileExistsAtPath(part)) missing.push_back(part);
    }
    return missing;
}

std::string outsideTheMachineMessage(const std::vector<std::string>& missing) {
    std::string list;
    for (const std::string& part : missing) list += (list.empty() ? "" : ", ") + part;
    return "This machine has no " + list +
           ", which VPN Quillon drives, so it has changed nothing and will quit.\n\n"
           "On Linux, start it with scripts/run in its source folder: that runs it inside its "
           "Mac-shaped sandbox machine.";
}

}  // namespace toolkit
