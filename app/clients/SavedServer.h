// The server as it is saved on this machine, read with the user's rights: what a client needs of
// it.
#pragma once

#include <optional>
#include <string>

#include "app/controller/ServerFiles.h"

namespace clients {

struct SavedServer {
    std::optional<std::string> account;
    std::optional<std::string> password;
    std::optional<std::string> sharedSecret;
};

// The account from the PPP account file and the shared secret from the remote-access
// configuration; each absent when its file is missing, unreadable or holds no such text.
SavedServer readSavedServer(const std::string& usersPlist = kUsersPlist.path(),
                            const std::string& remoteAccessServers = kRemoteAccessServers.path());

}  // namespace clients
