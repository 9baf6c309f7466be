// The remote-access configuration file of the VPN daemon: saved from the form, loaded into it.
#include "app/controller/FieldFill.h"
#include "app/controller/RemoteAccessServers.h"
#include "app/controller/SystemFileInstall.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/FileManager.h"
#include "foundation/SystemLog.h"

void VPN_VantorelAppDelegate::saveConf() {
    const foundation::PlistValue tree = remoteAccessServersTree({
        .startAddress = startAddress->stringValue(),
        .endAddress = endAddress->stringValue(),
        .primaryDNS = primaryDNS->stringValue(),
        .secondaryDNS = secondaryDNS->stringValue(),
        .searchDomain = mydnsSearchDomain->stringValue(),
        .sharedSecret = sharedSecret->stringValue(),
    });
    beginPart(ActionPart::ServerConfiguration);
    const bool written =
        installSystemFile(*this, kRemoteAccessServers, [&](const std::string& path) {
            return foundation::writePropertyListToFile(tree, path,
                                                       foundation::FileAccess::OwnerOnly);
        });
    // An action that its administrator dialog ended says so in its own line.
    if (userActionEnded()) return;
    foundation::systemLog(written ? "Config written successfully" : "Config write error");
}

void VPN_VantorelAppDelegate::loadConf() {
    const std::string path = kRemoteAccessServers.path();
    if (!foundation::fileExistsAtPath(path)) return;
    // A file that does not read as a dictionary is one in which every value is missing.
    const FoundRemoteAccessSettings found =
        readRemoteAccessSettings(foundation::dictionaryWithContentsOfFile(path).value_or(
            foundation::PlistValue::Dictionary{}));
    setStringValueIfPresent(startAddress, found.startAddress);
    setStringValueIfPresent(endAddress, found.endAddress);
    setStringValueIfPresent(primaryDNS, found.primaryDNS);
    setStringValueIfPresent(secondaryDNS, found.secondaryDNS);
    setStringValueIfPresent(mydnsSearchDomain, found.searchDomain);
    setStringValueIfPresent(sharedSecret, found.sharedSecret);
    foundation::systemLog("Config loaded");
}
