// The administrator dialog: who asks, an administrator's name and password, Cancel and OK.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace toolkit {

struct AdministratorCredentials {
    std::string name;
    std::string password;
};

class AdministratorPrompt {
  public:
    // Answers one confirmed name and password while the dialog stays up: a problem to show before
    // the user tries again, or nullopt when the dialog is done.
    using Attempt = std::function<std::optional<std::string>(const AdministratorCredentials&)>;

    virtual ~AdministratorPrompt() = default;

    // Shows `message` with `name` filled in, modal to the application's window, and hands each
    // name and password the user confirms to `attempt`. False when the user cancelled.
    virtual bool ask(const std::string& message, const std::string& name,
                     const Attempt& attempt) = 0;
};

}  // namespace toolkit
