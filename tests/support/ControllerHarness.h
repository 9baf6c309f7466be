// A controller wired to headless controls and test doubles, with its own preferences and bundle.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/headless/HeadlessWindowLayout.h"
#include "foundation/SystemLog.h"
#include "tests/support/TemporaryFolder.h"

namespace testsupport {

// The controller's services for a test: the given authorization, alerts and a browser that record
// what they are asked, and the user defaults and the bundle in places of the test's choosing. By
// default both lie in a scratch folder of their own: the user defaults file, and the bundle's
// Contents folder, empty, in a folder whose name has a blank, as an application bundle's usually
// does, so that quoting mistakes show.
struct ServiceDoubles {
    explicit ServiceDoubles(exec::AuthorizationServices& authorization,
                            std::filesystem::path bundleContents = {},
                            std::filesystem::path defaultsFile = {})
        : authorization(authorization),
          contents(bundleContents.empty()
                       ? std::filesystem::path(scratch / "VPN Quillon.app/Contents")
                       : std::move(bundleContents)),
          defaults(defaultsFile.empty() ? scratch / "preferences.ini" : defaultsFile.string()),
          bundle(contents.string()) {
        std::filesystem::create_directories(contents / "Resources");
    }

    // The daemon check is looked up at each call, so that a test may replace it at any time.
    ControllerServices services() {
        return {authorization,
                alerts,
                workspace,
                defaults,
                bundle,
                [this](std::string_view processId) { return isDaemonProcess(processId); }};
    }

    exec::AuthorizationServices& authorization;
    TemporaryFolder scratch;
    std::filesystem::path contents;
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    foundation::UserDefaults defaults;
    foundation::Bundle bundle;
    // The machine's own process table unless a test stands in for it.
    std::function<bool(std::string_view processId)> isDaemonProcess = isRootsDaemonProcess;
};

// The eight settings fields, in the order of the form.
struct SettingsForm {
    std::string userName, passWord, startAddress, endAddress, primaryDNS, secondaryDNS,
        mydnsSearchDomain, sharedSecret;
    bool operator==(const SettingsForm&) const = default;
};

// A form that passes every check, for tests that need the server to start.
inline SettingsForm validSettingsForm() {
    return {.userName = "roadwarrior",
            .passWord = "pass word",
            .startAddress = "10.0.8.10",
            .endAddress = "10.0.8.20",
            .primaryDNS = "10.0.8.1",
            .secondaryDNS = "",
            .mydnsSearchDomain = "home",
            .sharedSecret = "shared secret"};
}

// A form in a test's failure message: its fields in order, each as a quoted text.
inline void PrintTo(const SettingsForm& form, std::ostream* out) {
    *out << "{";
    for (const std::string* field :
         {&form.userName, &form.passWord, &form.startAddress, &form.endAddress, &form.primaryDNS,
          &form.secondaryDNS, &form.mydnsSearchDomain, &form.sharedSecret}) {
        *out << (field == &form.userName ? "" : ", ") << ::testing::PrintToString(*field);
    }
    *out << "}";
}

// The controller over every control of the window, headless; the lines it writes to the system log
// are kept in `logged` instead.
struct ControllerHarness : ServiceDoubles {
    explicit ControllerHarness(exec::AuthorizationServices& authorization,
                               std::filesystem::path bundleContents = {},
                               std::filesystem::path defaultsFile = {})
        : ServiceDoubles(authorization, std::move(bundleContents), std::move(defaultsFile)),
          controller(services()) {
        layout.connect(controller);
    }

    // What the launch does first, for tests that skip the launch.
    void createAuthorization() {
        controller.err = authorization.create(&controller.myAuthorizationRef);
    }

    void fill(const SettingsForm& form) {
        layout.userName.setStringValue(form.userName);
        layout.passWord.setStringValue(form.passWord);
        layout.startAddress.setStringValue(form.startAddress);
        layout.endAddress.setStringValue(form.endAddress);
        layout.primaryDNS.setStringValue(form.primaryDNS);
        layout.secondaryDNS.setStringValue(form.secondaryDNS);
        layout.mydnsSearchDomain.setStringValue(form.mydnsSearchDomain);
        layout.sharedSecret.setStringValue(form.sharedSecret);
    }

    SettingsForm form() const {
        return {layout.userName.stringValue(),          layout.passWord.stringValue(),
                layout.startAddress.stringValue(),      layout.endAddress.stringValue(),
                layout.primaryDNS.stringValue(),        layout.secondaryDNS.stringValue(),
                layout.mydnsSearchDomain.stringValue(), layout.sharedSecret.stringValue()};
    }

    // The nine fields that the status display locks while the daemon runs, by outlet name.
    std::vector<std::pair<const char*, const toolkit::TextField*>> lockableFields() const {
        return {{"userName", &layout.userName},
                {"passWord", &layout.passWord},
                {"startAddress", &layout.startAddress},
                {"endAddress", &layout.endAddress},
                {"primaryDNS", &layout.primaryDNS},
                {"secondaryDNS", &layout.secondaryDNS},
                {"mydnsSearchDomain", &layout.mydnsSearchDomain},
                {"sharedSecret", &layout.sharedSecret},
                {"myComputerIP", &layout.myComputerIP}};
    }

    toolkit::HeadlessWindowLayout layout;
    VPN_VantorelAppDelegate controller;
    std::vector<std::string> logged;
    foundation::ScopedLogSink logSink{[this](std::string_view line) { logged.emplace_back(line); }};
};

}  // namespace testsupport
