// The application's own polkit authentication agent, registered for this process only, so that
// its administrator dialog shows with or without a desktop's agent.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/toolkit/AdministratorPrompt.h"
#include "exec/auth/AuthenticationAgent.h"

namespace polkitagent {

class ProcessAgent final : public exec::AuthenticationAgent {
  public:
    // Serves the event loop until a descriptor is readable.
    using FdWait = std::function<void(int fd)>;
    using Report = std::function<void(const std::string& why)>;

    // Nothing is registered before the first ensureRegistered: a launch does not talk to polkit.
    ProcessAgent(toolkit::AdministratorPrompt& prompt, FdWait wait, Report report);
    ~ProcessAgent() override;
    ProcessAgent(const ProcessAgent&) = delete;
    ProcessAgent& operator=(const ProcessAgent&) = delete;

    std::optional<std::string> ensureRegistered() override;
    void serveUntilReadable(int fd) override;
    int authenticationsBegun() const override { return authenticationsBegun_; }
    void reportUnavailable(const std::string& why) override { report_(why); }

    // Called by the listener for each authentication polkit begins. False when the user
    // cancelled.
    bool authenticate(const char* message, const char* cookie, void* identities);

  private:
    toolkit::AdministratorPrompt& prompt_;
    FdWait wait_;
    Report report_;
    void* listener_ = nullptr;      // the GObject listener
    void* registration_ = nullptr;  // polkit's handle of the registration
    int authenticationsBegun_ = 0;
};

// The GLib way of ProcessAgent::FdWait: iterates the default main context.
void waitUntilReadableWithGlib(int fd);

}  // namespace polkitagent
