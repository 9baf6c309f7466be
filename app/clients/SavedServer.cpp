#include "app/clients/SavedServer.h"

#include "app/controller/RemoteAccessServers.h"
#include "app/controller/UsersPlist.h"

namespace clients {

SavedServer readSavedServer(const std::string& usersPlist, const std::string& remoteAccessServers) {
    using foundation::PlistValue;
    const FoundAccount account = readUsersPlist(
        foundation::dictionaryWithContentsOfFile(usersPlist).value_or(PlistValue::Dictionary{}));
    const FoundRemoteAccessSettings settings =
        readRemoteAccessSettings(foundation::dictionaryWithContentsOfFile(remoteAccessServers)
                                     .value_or(PlistValue::Dictionary{}));
    return {account.user, account.password, settings.sharedSecret};
}

}  // namespace clients
