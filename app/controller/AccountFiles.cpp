// The VPN account's two PPP files: saved from the form; users.plist loaded into it.
#include "app/controller/ChapSecrets.h"
#include "app/controller/FieldFill.h"
#include "app/controller/SystemFileInstall.h"
#include "app/controller/UsersPlist.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "foundation/SystemLog.h"

void VPN_VantorelAppDelegate::saveUser() {
    const std::string user = userName->stringValue();
    const std::string password = passWord->stringValue();

    // Each file is installed whatever became of the other. Both are staged owner-only, as they
    // hold the password: a copy into a new system file keeps that mode until its mode line runs.
    const foundation::PlistValue users = usersPlistTree(user, password);
    beginPart(ActionPart::UsersPlist);
    installSystemFile(*this, kUsersPlist, [&](const std::string& path) {
        return foundation::writePropertyListToFile(users, path, foundation::FileAccess::OwnerOnly);
    });
    const std::string line = chapSecretsLine(user, password);
    beginPart(ActionPart::ChapSecrets);
    installSystemFile(*this, kChapSecrets, [&](const std::string& path) {
        return foundation::writeFileAtomically(path, line, foundation::FileAccess::OwnerOnly);
    });
}

void VPN_VantorelAppDelegate::loadUser() {
    const std::string path = kUsersPlist.path();
    if (!foundation::fileExistsAtPath(path)) return;
    const FoundAccount found =
        readUsersPlist(foundation::dictionaryWithContentsOfFile(path).value_or(
            foundation::PlistValue::Dictionary{}));
    setStringValueIfPresent(userName, found.user);
    setStringValueIfPresent(passWord, found.password);
    foundation::systemLog("User loaded");
}
