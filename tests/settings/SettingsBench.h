// A controller over headless controls for the settings tests: its staging folders go to a scratch
// folder of the test's own, its log lines are kept, and the form is filled and read as one value.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/controller/VPN_VantorelAppDelegate.h"
#include "app/toolkit/headless/HeadlessDesktop.h"
#include "app/toolkit/headless/HeadlessWindowLayout.h"
#include "foundation/SystemLog.h"

namespace settings_test {

// The eight settings fields, in the order of the form.
struct Form {
    std::string userName, passWord, startAddress, endAddress, primaryDNS, secondaryDNS,
        mydnsSearchDomain, sharedSecret;
    bool operator==(const Form&) const = default;
};

// A form that passes every test.
inline Form validForm() {
    return {"vpnuser",  "s3cret",  "10.0.0.100", "10.0.0.120",
            "10.0.0.1", "8.8.8.8", "home.lan",   "sharedkey"};
}

// A folder of its own under /tmp, removed with everything in it when the object goes.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern = "/tmp/quillon-settings-test.XXXXXX";
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// While it lives, TMPDIR (the folder of the staging folders) names `folder`.
class ScopedTemporaryFolder {
  public:
    explicit ScopedTemporaryFolder(const std::filesystem::path& folder) {
        if (const char* previous = ::getenv("TMPDIR")) previous_ = previous;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

  private:
    std::optional<std::string> previous_;
};

struct SettingsBench {
    explicit SettingsBench(exec::AuthorizationServices& authorization)
        : staging(scratch.path() / "staging"),
          defaults((scratch.path() / "preferences.ini").string()),
          bundle((scratch.path() / "VPN Quillon.app" / "Contents").string()),
          controller(ControllerServices{authorization, alerts, workspace, defaults, bundle}) {
        std::filesystem::create_directory(staging);
        layout.connect(controller);
        controller.err = authorization.create(&controller.myAuthorizationRef);
    }

    void fill(const Form& form) {
        layout.userName.setStringValue(form.userName);
        layout.passWord.setStringValue(form.passWord);
        layout.startAddress.setStringValue(form.startAddress);
        layout.endAddress.setStringValue(form.endAddress);
        layout.primaryDNS.setStringValue(form.primaryDNS);
        layout.secondaryDNS.setStringValue(form.secondaryDNS);
        layout.mydnsSearchDomain.setStringValue(form.mydnsSearchDomain);
        layout.sharedSecret.setStringValue(form.sharedSecret);
    }

    Form form() const {
        return {layout.userName.stringValue(),          layout.passWord.stringValue(),
                layout.startAddress.stringValue(),      layout.endAddress.stringValue(),
                layout.primaryDNS.stringValue(),        layout.secondaryDNS.stringValue(),
                layout.mydnsSearchDomain.stringValue(), layout.sharedSecret.stringValue()};
    }

    // What is left in the staging area: nothing once every save has ended.
    std::vector<std::filesystem::path> stagingLeftovers() const {
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(staging)) {
            left.push_back(entry.path());
        }
        return left;
    }

    ScratchFolder scratch;
    std::filesystem::path staging;
    ScopedTemporaryFolder temporaryFolder{staging};
    std::vector<std::string> log;
    foundation::ScopedLogSink logSink{[this](std::string_view line) { log.emplace_back(line); }};
    toolkit::HeadlessAlertPanel alerts;
    toolkit::HeadlessWorkspace workspace;
    foundation::UserDefaults defaults;
    foundation::Bundle bundle;
    toolkit::HeadlessWindowLayout layout;
    VPN_VantorelAppDelegate controller;
};

}  // namespace settings_test
