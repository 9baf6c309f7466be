// Starting and stopping the server: the startup item, the daemon's launch and its kill.
#include <chrono>
#include <thread>

#include "app/controller/DaemonProcessIds.h"
#include "app/controller/DaemonQuery.h"
#include "app/controller/ServerFiles.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "exec/ShellQuote.h"
#include "foundation/FileManager.h"
#include "foundation/SystemLog.h"

namespace {

// How long a killed daemon may take to leave the process list, and how often the re-check looks.
constexpr std::chrono::milliseconds kKillGrace{2000};
constexpr std::chrono::milliseconds kKillGraceStep{20};

}  // namespace

void VPN_VantorelAppDelegate::startupItem(toolkit::Sender) {
    const bool running = checkVPND();
    performUserAction(running ? kStopServerAction : kStartServerAction, [this, running] {
        if (running) {
            stopServer();
        } else if (writeConfig() == 0) {
            startServer();
        }
        setState();
    });
}

void VPN_VantorelAppDelegate::startServer() {
    beginPart(ActionPart::StartupItem);
    if (!foundation::fileExistsAtPath(kDaemonLogFile)) {
        runAsRoot("/usr/bin/touch /var/log/ppp/vpnd.log");
    }
    saveStartupItem();
}

void VPN_VantorelAppDelegate::saveStartupItem() {
    const std::string resources = services_.bundle.resourcePath();
    runAsRoot("/bin/mkdir /Library/StartupItems/VPN");
    runAsRoot("/bin/cp -f " + exec::shellQuote(resources + "/startupScript") +
              " /Library/StartupItems/VPN/VPN");
    runAsRoot("/usr/sbin/chown root:wheel /Library/StartupItems/VPN/VPN");
    runAsRoot("/bin/chmod 755 /Library/StartupItems/VPN/VPN");
    runAsRoot("/bin/cp -f " + exec::shellQuote(resources + "/StartupParameters.plist") +
              " /Library/StartupItems/VPN/StartupParameters.plist");
    beginPart(ActionPart::DaemonLaunch);
    runAsRoot("/usr/sbin/vpnd &");
}

void VPN_VantorelAppDelegate::stopServer() {
    deleteStartupItem();
    // The kill did not run: there is no survivor to tell of.
    if (userActionEnded()) return;
    if (daemonOutlivesTheKill()) {
        services_.alerts.runAlertPanel("ERROR", "Could not stop process.", "Ok", std::nullopt,
                                       std::nullopt);
        return;
    }
    beginPart(ActionPart::DaemonLogRemoval);
    runAsRoot("/bin/rm -f /var/log/ppp/vpnd.log");
}

// "kill -9" returns once the signal is sent: the daemon ends when it next runs, and stays listed
// until its parent has reaped it. So the re-check looks again, for a bounded while, before it takes
// a daemon still listed for one that survived the kill.
bool VPN_VantorelAppDelegate::daemonOutlivesTheKill() {
    const auto deadline = std::chrono::steady_clock::now() + kKillGrace;
    while (checkVPND()) {
        if (std::chrono::steady_clock::now() >= deadline) return true;
        std::this_thread::sleep_for(kKillGraceStep);
    }
    return false;
}

void VPN_VantorelAppDelegate::deleteStartupItem() {
    beginPart(ActionPart::StartupItemRemoval);
    runAsRoot("rm -Rf /Library/StartupItems/VPN");
    beginPart(ActionPart::DaemonKill);
    killVPND();
}

int VPN_VantorelAppDelegate::killVPND() {
    // No output at all means the administrator run was refused: there is nothing to kill with.
    const std::optional<std::string> listing = runAsRoot(kDaemonQuery);
    if (!listing || listing->empty()) return 1;

    // Any user can shape the process list, so only plain process ids may reach the shell, and
    // only those of the daemon itself are killed.
    const ProcessIds ids = keepProcessIds(*listing, services_.isDaemonProcess);
    if (ids.dropped > 0) {
        foundation::systemLog("Ignored " + std::to_string(ids.dropped) +
                              " line(s) of the process list that are not process ids");
    }
    if (!ids.leftAlone.empty()) {
        foundation::systemLog("Left alone process(es) " + ids.leftAlone +
                              ", named like the daemon but not root's /usr/sbin/vpnd");
    }
    if (ids.words.empty()) return 1;

    // The command, one more blank, then the ids: "kill -9", two blanks, the ids. They share one
    // line, so that every daemon is killed, not only the first.
    const std::string killLine = std::string("kill -9 ") + " " + ids.words + "\n";
    foundation::systemLog(killLine);
    runAsRoot(killLine);
    return 0;
}
