// What the GUI tests share: the offscreen application, the built bundle, test doubles for the
// controller's services, and a scoped environment variable.
#pragma once

#include <QTemporaryDir>

#include <optional>
#include <string>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "exec/auth/RecordingAuthorization.h"

namespace guitest {

// The bundle built beside the tests: its Resources folder holds the layout and the pictures.
foundation::Bundle builtBundle();

// Services that ask no one and run nothing as administrator: recorded authorization, scripted
// alerts, a browser that only records, and user defaults in a temporary file.
struct TestServices {
    TestServices();

    exec::RecordingAuthorization authorization;
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    QTemporaryDir folder;
    foundation::UserDefaults defaults;
    foundation::Bundle bundle;

    ControllerServices services() { return {authorization, alerts, workspace, defaults, bundle}; }
};

// Sets (or, with nullopt, unsets) an environment variable while it lives.
class ScopedEnvironmentVariable {
  public:
    ScopedEnvironmentVariable(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironmentVariable();
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  private:
    const char* name_;
    std::optional<QByteArray> previous_;
};

}  // namespace guitest
