#include "app/polkit-agent/Conversation.h"

#include <algorithm>

namespace polkitagent {

ConversationOutcome converse(toolkit::AdministratorPrompt& prompt,
                             const ConversationRequest& request, const PasswordCheck& check) {
    const auto isAdministrator = [&](const std::string& name) {
        return std::ranges::find(request.administrators, name) != request.administrators.end();
    };
    const std::string filledIn = isAdministrator(request.userName) ? request.userName : "";

    int failures = 0;
    bool granted = false;
    const bool answered = prompt.ask(
        request.message, filledIn,
        [&](const toolkit::AdministratorCredentials& credentials) -> std::optional<std::string> {
            granted =
                isAdministrator(credentials.name) && check(credentials.name, credentials.password);
            if (granted || ++failures == kTries) return std::nullopt;
            return kWrongCredentials;
        });
    if (!answered) return ConversationOutcome::Cancelled;
    return granted ? ConversationOutcome::Granted : ConversationOutcome::Refused;
}

}  // namespace polkitagent
