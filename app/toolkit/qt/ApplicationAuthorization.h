// The application's authorization services: direct for a process that already runs as root, and
// through polkit, with the application as its own agent and dialog, for the logged-in user.
#pragma once

#include <memory>
#include <optional>

#include "app/polkit-agent/PlugInAgent.h"
#include "app/toolkit/qt/QtAdministratorDialog.h"
#include "app/toolkit/qt/RightsUnavailableAlert.h"
#include "exec/auth/AuthorizationServices.h"
#include "foundation/Bundle.h"

namespace toolkit {

class ApplicationAuthorization {
  public:
    // The polkit agent is the plug-in of `bundle`, loaded at the first administrator run.
    ApplicationAuthorization(AlertPanel& alerts, const foundation::Bundle& bundle);
    ~ApplicationAuthorization();

    exec::AuthorizationServices& services() { return *services_; }

  private:
    QtAdministratorDialog dialog_;
    RightsUnavailableAlert unavailable_;
    std::optional<polkitagent::PlugInAgent> agent_;
    std::unique_ptr<exec::AuthorizationServices> services_;
};

}  // namespace toolkit
