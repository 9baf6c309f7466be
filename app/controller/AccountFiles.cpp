// The VPN account's two PPP files: saved from the form; users.plist loaded into it.
#include "app/controller/ChapSecrets.h"
#include "app/controller/FieldFill.h"
#include "app/controller/SystemFileInstall.h"
#include "app/controller/UsersPlist.h"
#include "app/controller/VPN_VantorelAppDelegate.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "foundation/SystemLog.h"

namespace {

// Read back with the user's rights, so readable by the administrators' group, and by them only:
// it holds the password.
constexpr SystemFile kUsersPlist{
    .folder = "/etc/ppp/",
    .name = "users.plist",
    .installCommand = "/bin/cp -f",
    .owner = "root:admin",
    .mode = "640",
};

// Only pppd reads it, and it wants a secrets file that no one else may read.
constexpr SystemFile kChapSecrets{
    .folder = "/etc/ppp/",
    .name = "chap-secrets",
    .installCommand = "/bin/cp -f",
    .owner = "root:wheel",
    .mode = "600",
};

}  // namespace

void VPN_VantorelAppDelegate::saveUser() {
    const std::string user = userName->stringValue();
    const std::string password = passWord->stringValue();

    // Each file is installed whatever became of the other. Both are staged owner-only, as they
    // hold the password: a copy into a new system file keeps that mode until its mode line runs.
    const foundation::PlistValue users = usersPlistTree(user, password);
    installSystemFile(*this, kUsersPlist, [&](const std::string& path) {
        return foundation::writePropertyListToFile(users, path, foundation::FileAccess::OwnerOnly);
    });
    const std::string line = chapSecretsLine(user, password);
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
