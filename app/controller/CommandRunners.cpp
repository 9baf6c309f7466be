// The controller's two shell runners and the install step of the staging-file rule.
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "exec/ShellQuote.h"
#include "exec/ShellRunners.h"
#include "exec/StagingFile.h"

std::optional<std::string> VPN_VantorelAppDelegate::runAsUser(const std::string& line) {
    return exec::runShellLineAsUser(line);
}

std::optional<std::string> VPN_VantorelAppDelegate::runAsRoot(const std::string& line) {
    // A cancelled, refused or failed run ends the user action: the rest of it neither runs nor
    // asks again.
    if (userActionEnded()) {
        err = userAction_->endingStatus();
        return std::nullopt;
    }
    auto output =
        exec::runShellLineWithPrivileges(services_.authorization, myAuthorizationRef, line, err);
    if (userAction_) userAction_->record(line, err);
    return output;
}

std::optional<std::string> VPN_VantorelAppDelegate::installStagingFileWithCommandTo(
    const std::string& stagingPath, const std::string& command, const std::string& destination) {
    auto result = runAsRoot(command + " " + exec::shellQuote(stagingPath) + " " +
                            exec::shellQuote(destination));
    exec::removeStagingFile(stagingPath);
    return result;
}
