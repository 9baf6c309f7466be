// Whether the daemon runs, and the status display that follows from it.
#include "app/controller/DaemonProcessIds.h"
#include "app/controller/DaemonQuery.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/FileManager.h"

namespace {

constexpr const char* kDnsAddOnFolder = "/usr/local/vpndns";

}  // namespace

bool VPN_VantorelAppDelegate::checkVPND() {
    // An absent output counts as running. Of a listing, only the daemon's own process does: any
    // user can name a process "vpnd".
    const std::optional<std::string> listing = runAsUser(kDaemonQuery);
    return !listing || !keepProcessIds(*listing, services_.isDaemonProcess).words.empty();
}

void VPN_VantorelAppDelegate::setState() {
    const bool running = checkVPND();
    onSwitch->setImageNamed(running ? "onswitch.png" : "offswitch.png");
    onStatus->setImageNamed(running ? "green.png" : "red.png");
    statusText->setStringValue(running ? "Started" : "Stopped");
    for (toolkit::TextField* field :
         {static_cast<toolkit::TextField*>(userName), static_cast<toolkit::TextField*>(passWord),
          startAddress, endAddress, primaryDNS, secondaryDNS, mydnsSearchDomain,
          static_cast<toolkit::TextField*>(sharedSecret), myComputerIP}) {
        field->setEnabled(!running);
    }
    showDnsAddOnState();
}

void VPN_VantorelAppDelegate::showDnsAddOnState() {
    useWABButton->setState(foundation::fileExistsAtPath(kDnsAddOnFolder) ? toolkit::NSOnState
                                                                         : toolkit::NSOffState);
}
