// One password check for polkit, through its setuid authentication helper and PAM.
#pragma once

#include <string>

using PolkitIdentity = struct _PolkitIdentity;

namespace polkitagent {

// Runs a polkit agent session for `identity` and the authentication's `cookie`, answering its
// prompt with `password`, and waits for its end, serving the GLib main context meanwhile. True
// when polkit now counts the authentication as done.
bool checkPasswordForCookie(PolkitIdentity* identity, const char* cookie,
                            const std::string& password);

}  // namespace polkitagent
