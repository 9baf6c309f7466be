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
    controller.installStagingFileWithCommandTo(*stagingPath, file.installCommand, file.folder);
    const std::string installed = file.path();
    controller.runAsRoot(std::string("/usr/sbin/chown ") + file.owner + " " + installed);
    controller.runAsRoot(std::string("/bin/chmod ") + file.mode + " " + installed);
    return true;
}
