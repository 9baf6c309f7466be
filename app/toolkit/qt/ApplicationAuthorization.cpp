/*
 * Chooses once, at construction, how administrator runs get their rights: an effective user id of
 * 0 gets the direct services, and any other user gets the polkit services, built on an agent that
 * works with this object's dialog and alert.
 */
#include "app/toolkit/qt/ApplicationAuthorization.h"

#include <unistd.h>

#include "app/toolkit/qt/QtFdWait.h"
#include "exec/auth/DirectAuthorization.h"
#include "exec/auth/PolkitAuthorization.h"

namespace toolkit {

namespace {

constexpr const char* kPolkitAgentPlugIn = "polkit-agent.so";

}  // namespace

ApplicationAuthorization::ApplicationAuthorization(AlertPanel& alerts,
                                                   const foundation::Bundle& bundle)
    : unavailable_(alerts) {
    if (::geteuid() == 0) {
        services_ = std::make_unique<exec::DirectAuthorization>();
        // agent_ stays empty on this path, so a root process never creates the polkit agent.
        return;
    }
    agent_.emplace(bundle.builtInPlugInsPath() + "/" + kPolkitAgentPlugIn, dialog_,
                   waitUntilReadableServingQt,
                   [this](const std::string& why) { unavailable_.show(why); });
    // Must follow the emplace above, since dereferencing an empty optional is undefined.
    services_ = std::make_unique<exec::PolkitAuthorization>(*agent_);
}

// The services go first: freeing their references ends the helpers, which the agent serves.
ApplicationAuthorization::~ApplicationAuthorization() { services_.reset(); }

}  // namespace toolkit
