#include "app/controller/SystemFileInstall.h"

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "exec/StagingFile.h"

bool installSystemFile(VPN_VantorelAppDelegate& controller, const SystemFile& file,
                       const std::function<bool(const std::string& stagingPath)>& write) {
    const std::optional<std::string> stagingPath = exec::makeStagingFile(file.name);
    if (!stagingPath) return false;
    if (!write(*stagingPath)) {
        exec::removeStagingFile(*stagingPath);
        return false;
    }
    const bool ran =
        controller.installStagingFileWithCommandTo(*stagingPath, file.installCommand, file.folder)
            .has_value();
    // A refused install put nothing in place to fix, and a second dialog for it would only be
    // refused again.
    if (ran) {
        const std::string installed = file.path();
        controller.runAsRoot(std::string("/usr/sbin/chown ") + file.owner + " " + installed +
                             " && /bin/chmod " + file.mode + " " + installed);
    }
    return true;
}
