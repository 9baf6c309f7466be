// The server as it is saved on this machine, read with the user's rights: what a client needs of
// it.
#pragma once

#include <optional>
#include <string>

namespace clients {

struct SavedServer {
    std::optional<std::string> account;
    std::optional<std::string> password;
    std::optional<std::string> sharedSecret;
};

inline constexpr const char* kSavedUsersPlist = "/etc/ppp/users.plist";
inline constexpr const char* kSavedRemoteAccessServers =
    "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist";

// The account from the PPP account file and the shared secret from the remote-access
// configuration; each absent when its file is missing, unreadable or holds no such text.
SavedServer readSavedServer(const std::string& usersPlist = kSavedUsersPlist,
                            const std::string& remoteAccessServers = kSavedRemoteAccessServers);

}  // namespace clients
