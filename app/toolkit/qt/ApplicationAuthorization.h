// The application's authorization services: direct for a process that already runs as root, and
// through polkit, with the application as its own agent and dialog, for the logged-in user.
#pragma once

#include <memory>
#include <optional>

#include "app/polkit-agent/ProcessAgent.h"
#include "app/toolkit/qt/QtAdministratorDialog.h"
#include "app/toolkit/qt/RightsUnavailableAlert.h"
#include "exec/auth/AuthorizationServices.h"

namespace toolkit {

class ApplicationAuthorization {
  public:
    explicit ApplicationAuthorization(AlertPanel& alerts);
    ~ApplicationAuthorization();

    exec::AuthorizationServices& services() { return *services_; }

  private:
    QtAdministratorDialog dialog_;
    RightsUnavailableAlert unavailable_;
    std::optional<polkitagent::ProcessAgent> agent_;
    std::unique_ptr<exec::AuthorizationServices> services_;
};

}  // namespace toolkit
