// The polkit agent as a plug-in of its own: the application loads polkit's libraries only when
// its first administrator run needs the agent, not at every launch.
#pragma once

#include "app/polkit-agent/ProcessAgent.h"

namespace polkitagent {

// The plug-in's one entry point: a new ProcessAgent, owned by the caller.
using MakeAgent = exec::AuthenticationAgent* (*)(toolkit::AdministratorPrompt& prompt,
                                                 ProcessAgent::FdWait wait,
                                                 ProcessAgent::Report report);
inline constexpr const char* kMakeAgentSymbol = "quillon_make_polkit_agent";

}  // namespace polkitagent
