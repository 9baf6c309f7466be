// The authentication agent of the polkit agent plug-in, loaded at the first registration.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/polkit-agent/ProcessAgent.h"

namespace polkitagent {

class PlugInAgent final : public exec::AuthenticationAgent {
  public:
    // `plugInPath` is the plug-in's file; nothing is loaded yet.
    PlugInAgent(std::string plugInPath, toolkit::AdministratorPrompt& prompt,
                ProcessAgent::FdWait wait, ProcessAgent::Report report);
    ~PlugInAgent() override;

    // Loads the plug-in first; why not, when it cannot be loaded.
    std::optional<std::string> ensureRegistered() override;
    void serveUntilReadable(int fd) override;
    int authenticationsBegun() const override;
    void reportUnavailable(const std::string& why) override { report_(why); }

  private:
    std::optional<std::string> load();

    std::string plugInPath_;
    toolkit::AdministratorPrompt& prompt_;
    ProcessAgent::FdWait wait_;
    ProcessAgent::Report report_;
    // Made by the plug-in, which stays loaded: its GObject type outlives the agent.
    std::unique_ptr<exec::AuthenticationAgent> agent_;
};

}  // namespace polkitagent
