// One authentication with the administrator dialog: the names polkit accepts, three tries.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/toolkit/AdministratorPrompt.h"

namespace polkitagent {

struct ConversationRequest {
    std::string message;                      // the action's, e.g. "VPN Quillon wants to ..."
    std::vector<std::string> administrators;  // the user names polkit accepts
    std::string userName;                     // the user who runs the application
};

enum class ConversationOutcome { Granted, Refused, Cancelled };

// True when `password` is `administrator`'s: the real check is polkit's, through PAM.
using PasswordCheck =
    std::function<bool(const std::string& administrator, const std::string& password)>;

inline constexpr int kTries = 3;
inline constexpr const char* kWrongCredentials =
    "Sorry, that name or password is not right. Please try again.";

// Asks through `prompt` until a name among the administrators comes with its password (Granted),
// kTries attempts have failed (Refused), or the user cancels (Cancelled). The user's own name is
// filled in when the user is an administrator. A name that is not an administrator's fails
// without a password check.
ConversationOutcome converse(toolkit::AdministratorPrompt& prompt,
                             const ConversationRequest& request, const PasswordCheck& check);

}  // namespace polkitagent
