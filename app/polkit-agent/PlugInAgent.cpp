#include "app/polkit-agent/PlugInAgent.h"

#include <dlfcn.h>

#include "app/polkit-agent/AgentPlugIn.h"

namespace polkitagent {

PlugInAgent::PlugInAgent(std::string plugInPath, toolkit::AdministratorPrompt& prompt,
                         ProcessAgent::FdWait wait, ProcessAgent::Report report)
    : plugInPath_(std::move(plugInPath)),
      prompt_(prompt),
      wait_(std::move(wait)),
      report_(std::move(report)) {}

PlugInAgent::~PlugInAgent() = default;

std::optional<std::string> PlugInAgent::load() {
    void* plugIn = ::dlopen(plugInPath_.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (plugIn == nullptr) {
        return "the polkit agent cannot be loaded (" + std::string(::dlerror()) + ").";
    }
    const auto make = reinterpret_cast<MakeAgent>(::dlsym(plugIn, kMakeAgentSymbol));
    if (make == nullptr) {
        ::dlclose(plugIn);
        return "the polkit agent cannot be loaded (" + plugInPath_ + " has no " + kMakeAgentSymbol +
               ").";
    }
    agent_.reset(make(prompt_, wait_, report_));
    return std::nullopt;
}

std::optional<std::string> PlugInAgent::ensureRegistered() {
    if (agent_ == nullptr) {
        if (auto why = load()) return why;
    }
    return agent_->ensureRegistered();
}

// Before the first registration there is nothing of polkit's to serve but the wait itself.
void PlugInAgent::serveUntilReadable(int fd) {
    if (agent_ != nullptr) {
        agent_->serveUntilReadable(fd);
    } else {
        wait_(fd);
    }
}

int PlugInAgent::authenticationsBegun() const {
    return agent_ != nullptr ? agent_->authenticationsBegun() : 0;
}

}  // namespace polkitagent
