// One launch of the application without a screen: the controller, its headless window and the
// test doubles of its services, with its user defaults and bundle in folders of the test's own.
#pragma once

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/headless/HeadlessWindowLayout.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/Bundle.h"
#include "foundation/UserDefaults.h"

struct HeadlessApplication {
    HeadlessApplication(const std::string& defaultsFile, const std::string& contentsPath)
        : defaults(defaultsFile), bundle(contentsPath) {
        layout.connect(controller);
    }

    exec::RecordingAuthorization authorization;
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    foundation::UserDefaults defaults;
    foundation::Bundle bundle;
    toolkit::HeadlessWindowLayout layout;
    VPN_VantorelAppDelegate controller{{authorization, alerts, workspace, defaults, bundle}};
};
