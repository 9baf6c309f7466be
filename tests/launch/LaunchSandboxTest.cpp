// The launch with the real account and configuration files of a sandbox machine: the reminder
// first, then the form filled from the files, then the status display.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/controller/RemoteAccessServers.h"
#include "app/controller/UsersPlist.h"
#include "exec/auth/RecordingAuthorization.h"
#include "foundation/PropertyList.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/SandboxMachine.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The test saves known settings into the system files that the application reads, launches the
// controller once, and takes a snapshot of the window at two moments. Comparing the snapshots with
// the final state proves the order of the launch steps. The eight values all differ, so two
// swapped fields would show, and the quotes and blanks check that the text survives the trip
// through the files.
const testsupport::SettingsForm kSaved{
    .userName = "road \"warrior\"",
    .passWord = "pass word",
    .startAddress = "10.0.8.10",
    .endAddress = "10.0.8.20",
    .primaryDNS = "10.0.8.1",
    .secondaryDNS = "10.0.8.2",
    .mydnsSearchDomain = "home",
    .sharedSecret = "shared secret",
};

// The form, the status text and the version as the window shows them at one step of the launch.
struct Seen {
    testsupport::SettingsForm form;
    std::string status, version;
};

TEST(LaunchInSandbox, FillsTheFormAfterTheReminderAndBeforeTheStatusDisplay) {
    // This guard must stay ahead of the writes below, which replace account and server files at
    // their real system paths.
    ASSERT_TRUE(testsupport::insideSandboxMachine());
    ASSERT_TRUE(foundation::writePropertyListToFile(
        usersPlistTree(kSaved.userName, kSaved.passWord), "/etc/ppp/users.plist"));
    ASSERT_TRUE(foundation::writePropertyListToFile(
        remoteAccessServersTree({kSaved.startAddress, kSaved.endAddress, kSaved.primaryDNS,
                                 kSaved.secondaryDNS, kSaved.mydnsSearchDomain,
                                 kSaved.sharedSecret}),
        "/Library/Preferences/SystemConfiguration/com.apple.RemoteAccessServers.plist"));
    exec::RecordingAuthorization authorization;
    testsupport::ControllerHarness app(authorization);
    // Each stays empty until its callback runs, so has_value() later proves that the step took
    // place at all.
    std::optional<Seen> atReminder, atFirstPicture;
    // The bundle folder belongs to the harness, so the version can be written only after the
    // harness exists, but it must be there before awakeFromNib.
    ASSERT_TRUE(foundation::writePropertyListToFile(
        foundation::PlistValue::Dictionary{{"CFBundleVersion", "1.2"}},
        (app.contents / "Info.plist").string()));
    // Reads the window at the moment of the call; the same lambda therefore serves both steps.
    const auto seen = [&] {
        return Seen{app.form(), app.layout.statusText.stringValue(),
                    app.layout.versionText.stringValue()};
    };
    app.alerts.onShow([&](const toolkit::HeadlessAlertPanel::Alert&) { atReminder = seen(); });
    app.layout.onSwitch.onShow([&](const std::string&) {
        // Later pictures must not overwrite the snapshot of the first one.
        if (!atFirstPicture) atFirstPicture = seen();
    });
    // Without a donation answer the launch simply continues past the reminder.
    app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

    app.controller.awakeFromNib();

    ASSERT_TRUE(atReminder.has_value());
    // A default form has no settings in it, so nothing had been loaded while the alert was up.
    EXPECT_EQ(atReminder->form, testsupport::SettingsForm{}) << "the reminder comes first";
    ASSERT_TRUE(atFirstPicture.has_value());
    EXPECT_EQ(atFirstPicture->form, kSaved) << "the form is filled before the status display";
    // The switch gets its picture before the status text and the version are set.
    EXPECT_EQ(atFirstPicture->status, "");
    EXPECT_EQ(atFirstPicture->version, "");
    EXPECT_EQ(app.form(), kSaved);
    EXPECT_EQ(app.layout.statusText.stringValue(), "Stopped");
    EXPECT_EQ(app.layout.onSwitch.imageName(), "offswitch.png");
    EXPECT_EQ(app.layout.versionText.stringValue(), "1.2");
    // The exact list also fixes the order: the account is read before the server configuration.
    EXPECT_THAT(app.logged, ElementsAre("User loaded", "Config loaded"));
    // Loading and showing the status must not run a command as administrator.
    EXPECT_THAT(authorization.invocations(), IsEmpty());
}

}  // namespace
