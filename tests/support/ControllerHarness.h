// A controller wired to headless controls and test doubles, with its own preferences and bundle.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/headless/HeadlessWindowLayout.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/TemporaryFolder.h"

namespace testsupport {

// Owns everything a controller needs. Without a bundle of its own, the bundle's Contents folder is
// an empty one in a folder whose name has a blank, as an application bundle's usually does, so
// that quoting mistakes show.
struct ControllerHarness {
    explicit ControllerHarness(exec::AuthorizationServices& authorization,
                               std::filesystem::path bundleContents = {})
        : contents(bundleContents.empty()
                       ? std::filesystem::path(scratch / "VPN Quillon.app/Contents")
                       : bundleContents),
          defaults(scratch / "preferences.ini"),
          bundle(contents.string()),
          controller(ControllerServices{authorization, alerts, workspace, defaults, bundle}) {
        std::filesystem::create_directories(contents / "Resources");
        layout.connect(controller);
    }

    // What the launch does first, for tests that skip the launch.
    void createAuthorization(exec::AuthorizationServices& authorization) {
        controller.err = authorization.create(&controller.myAuthorizationRef);
    }

    TemporaryFolder scratch;
    std::filesystem::path contents;
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    foundation::UserDefaults defaults;
    foundation::Bundle bundle;
    toolkit::HeadlessWindowLayout layout;
    VPN_VantorelAppDelegate controller;
};

}  // namespace testsupport
