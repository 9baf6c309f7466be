// The controller harness for the settings tests, with the staging folders in a folder of the
// test's own, and the forms they fill in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/controller/RemoteAccessServers.h"
#include "tests/settings/RemoteAccessPrinting.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ScopedTmpdir.h"

namespace settings_test {

using Form = testsupport::SettingsForm;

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
        harness.createAuthorization();
    }

    void fill(const Form& form) { harness.fill(form); }
    Form form() const { return harness.form(); }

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
    const std::vector<std::string>& log = harness.logged;
};

}  // namespace settings_test
