// A controller over headless controls for the settings tests: its staging folders go to a folder
// of the test's own, its log lines are kept, and the form is filled and read as one value.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/controller/RemoteAccessServers.h"
#include "foundation/SystemLog.h"
#include "tests/settings/RemoteAccessPrinting.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ScopedTmpdir.h"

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

// Texts that would do damage if any command line or file format took them as more than text.
inline Form hostileForm() {
    return {"o'neil \"the\" #1 *",
            "$(touch /tmp/owned-password); `touch /tmp/owned-tick` \\ \xc3\xa9\n\t'",
            "10.0.0.100 ; touch /tmp/owned-start",
            "10.0.0.120 $(reboot)",
            "10.0.0.1 'x' | rm -rf /etc",
            "8.8.8.8 \"y\" > /etc/passwd",
            "dom ain;&<>|*? && touch /tmp/owned-domain",
            "s\xe6\x97\xa5 cr\r lf\n 'q' \"qq\" \\ $x ]]> <!--\x01\x7f"};
}

// The six settings of the configuration file that `form` saves, as a load finds them.
inline FoundRemoteAccessSettings remoteAccessSettingsOf(const Form& form) {
    return {form.startAddress, form.endAddress,        form.primaryDNS,
            form.secondaryDNS, form.mydnsSearchDomain, form.sharedSecret};
}

struct SettingsBench {
    explicit SettingsBench(exec::AuthorizationServices& authorization)
        : harness(authorization), staging(harness.scratch / "staging") {
        std::filesystem::create_directory(staging);
        harness.createAuthorization(authorization);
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

    testsupport::ControllerHarness harness;
    VPN_VantorelAppDelegate& controller = harness.controller;
    toolkit::HeadlessWindowLayout& layout = harness.layout;
    toolkit::HeadlessAlertPanel& alerts = harness.alerts;
    // TMPDIR, under which the staging folders are made.
    std::filesystem::path staging;
    testsupport::ScopedTmpdir temporaryFolder{staging.string()};
    std::vector<std::string> log;
    foundation::ScopedLogSink logSink{[this](std::string_view line) { log.emplace_back(line); }};
};

}  // namespace settings_test
