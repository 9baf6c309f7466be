// The plug-in's entry point, the one symbol it exports.
#include "app/polkit-agent/AgentPlugIn.h"

extern "C" __attribute__((visibility("default"))) exec::AuthenticationAgent*
quillon_make_polkit_agent(toolkit::AdministratorPrompt& prompt,
                          polkitagent::ProcessAgent::FdWait wait,
                          polkitagent::ProcessAgent::Report report) {
    return new polkitagent::ProcessAgent(prompt, std::move(wait), std::move(report));
}

// The loader and the plug-in agree on the entry point's type.
static_assert(std::is_same_v<decltype(&quillon_make_polkit_agent), polkitagent::MakeAgent>);
