// The launch sequence: the donation reminder and its answers, the authorization reference's life,
// and the version label.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "exec/auth/RecordingAuthorization.h"
#include "foundation/PropertyList.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Each test builds a controller harness on a temporary bundle and defaults file, scripts the
// answer to the reminder, and calls awakeFromNib as the launch. The doubles then tell what was
// shown, opened, authorized or freed. The defaults file lives in the fixture and not in the
// harness, so a second harness on the same path acts as the next launch of the application.
constexpr const char* kTitle = "Plaese Donate";
constexpr const char* kMessage =
    "Thank you for using VPN Quillon. If you find this app useful, please make a donation.";

// The path of an http address: what follows "http://host".
std::optional<std::string> httpPath(const std::string& url) {
    const std::string scheme = "http://";
    // Searching backwards from index 0 can match only at the start, so this is a prefix test; an
    // https address gives nullopt.
    if (url.rfind(scheme, 0) != 0) return std::nullopt;
    const auto slash = url.find('/', scheme.size());
    // Refuses an address without a path, and one whose host is empty because the slash follows the
    // scheme at once.
    if (slash == std::string::npos || slash == scheme.size()) return std::nullopt;
    return url.substr(slash);
}

// The folder comes first among the members since both paths are built from it. The authorization
// double is shared by all harnesses of a test, so its counts run on across launches.
class Launch : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(contents);
        writeInfoPlist({{"CFBundleVersion", "1.2"}});
    }

    // A failed ASSERT leaves only this helper, not the calling test, which goes on with the
    // failure recorded. Calling it again replaces the whole file, including the version that SetUp
    // wrote.
    void writeInfoPlist(const foundation::PlistValue::Dictionary& info) {
        ASSERT_TRUE(foundation::writePropertyListToFile(info, contents + "/Info.plist"));
    }

    testsupport::TemporaryFolder folder;
    const std::string defaultsFile = folder / "defaults.ini";
    const std::string contents = folder / "Contents";
    exec::RecordingAuthorization authorization;
};

TEST_F(Launch, ReminderComesBeforeTheStatusAndTheVersionAreShown) {
    testsupport::ControllerHarness app(authorization, contents, defaultsFile);
    struct Seen {
        // Starts at a count that cannot occur, so a reminder that never showed is not mistaken for
        // one shown before any creation.
        int creations = -1;
        std::string status, version;
        std::size_t switchPictures = 0, lightPictures = 0;
    } seen;
    // Runs while the alert is up, which is the only moment when the state before the answer can be
    // seen.
    app.alerts.onShow([&](const toolkit::HeadlessAlertPanel::Alert&) {
        seen = {authorization.createCount(), app.layout.statusText.stringValue(),
                app.layout.versionText.stringValue(), app.layout.onSwitch.history().size(),
                app.layout.onStatus.history().size()};
    });
    app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

    app.controller.awakeFromNib();

    // Must stop the test on failure, because the next line takes the first element.
    ASSERT_EQ(app.alerts.shown().size(), 1u);
    const auto& alert = app.alerts.shown()[0];
    EXPECT_EQ(alert.title, kTitle);
    EXPECT_EQ(alert.message, kMessage);
    EXPECT_EQ(alert.defaultButton, "Donate");
    EXPECT_EQ(alert.alternateButton, "Let me try it 1st");
    EXPECT_EQ(alert.otherButton, "Already Donated");

    EXPECT_EQ(seen.creations, 1);  // the reference comes first
    EXPECT_EQ(seen.status, "");
    EXPECT_EQ(seen.switchPictures, 0u);
    EXPECT_EQ(seen.lightPictures, 0u);
    EXPECT_EQ(seen.version, "");
    // ... and all of them are shown once the reminder is answered.
    EXPECT_THAT(app.layout.statusText.stringValue(), testing::AnyOf("Started", "Stopped"));
    // One picture each: the launch sets the switch and the light once, without passing through
    // another state.
    EXPECT_EQ(app.layout.onSwitch.history().size(), 1u);
    EXPECT_EQ(app.layout.onStatus.history().size(), 1u);
    EXPECT_EQ(app.layout.versionText.stringValue(), "1.2");
}

struct Answer {
    const char* name;
    // A plain int, so that a row can also hold a result that belongs to none of the three buttons.
    int button;
    bool opensTheDonationPage;
    bool remembersTheDonation;
};

void PrintTo(const Answer& answer, std::ostream* out) { *out << answer.name; }

// Takes the files from Launch and one row of the table below for each run.
class ReminderAnswer : public Launch, public testing::WithParamInterface<Answer> {};

TEST_P(ReminderAnswer, DecidesWhatHappensNowAndAtTheNextLaunch) {
    const Answer& answer = GetParam();
    {
        // The first launch has a scope of its own, so its harness is gone before the next one
        // opens the same defaults file.
        testsupport::ControllerHarness app(authorization, contents, defaultsFile);
        app.alerts.scriptAnswers({answer.button});

        app.controller.awakeFromNib();

        ASSERT_EQ(app.alerts.shown().size(), 1u);
        if (answer.opensTheDonationPage) {
            ASSERT_EQ(app.workspace.opened().size(), 1u);
            // Only the path is compared; the host is left open.
            EXPECT_EQ(httpPath(app.workspace.opened()[0]), "/contact/donate/");
        } else {
            EXPECT_THAT(app.workspace.opened(), IsEmpty());
        }
        EXPECT_EQ(app.defaults.boolForKey("donated"), answer.remembersTheDonation);
        EXPECT_EQ(app.layout.versionText.stringValue(), "1.2");  // the launch went on
        // Ends the first launch the way the application does, which frees its authorization
        // reference before the next launch creates another.
        app.controller.applicationWillTerminate(nullptr);
    }

    testsupport::ControllerHarness nextLaunch(authorization, contents, defaultsFile);
    // Scripted for every row, though the alert does not appear when the donation was remembered.
    nextLaunch.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});
    nextLaunch.controller.awakeFromNib();
    // This is the real proof of remembering: the value has to travel through the file, not just
    // sit in the first controller's memory.
    EXPECT_EQ(nextLaunch.alerts.shown().size(), answer.remembersTheDonation ? 0u : 1u);
}

// Donate opens the page but is not remembered, so the reminder returns at the next launch; only
// Already Donated silences it. The result 7 must do neither and still let the launch go on.
INSTANTIATE_TEST_SUITE_P(
    Launch, ReminderAnswer,
    testing::Values(Answer{"Donate", toolkit::NSAlertDefaultReturn, true, false},
                    Answer{"LetMeTryIt1st", toolkit::NSAlertAlternateReturn, false, false},
                    Answer{"AlreadyDonated", toolkit::NSAlertOtherReturn, false, true},
                    Answer{"UnknownResult", 7, false, false}),
    [](const testing::TestParamInfo<Answer>& info) { return info.param.name; });

TEST_F(Launch, NoReminderOnceDonated) {
    // The temporary object is gone at the end of this statement, so the harness can learn of the
    // donation only from the file.
    foundation::UserDefaults(defaultsFile).setBoolForKey(true, "donated");
    testsupport::ControllerHarness app(authorization, contents, defaultsFile);

    app.controller.awakeFromNib();

    EXPECT_THAT(app.alerts.shown(), IsEmpty());
    EXPECT_THAT(app.workspace.opened(), IsEmpty());
    EXPECT_EQ(app.layout.versionText.stringValue(), "1.2");
}

// Follows one reference from its creation to its release. It must outlive awakeFromNib, because
// later administrator actions depend on it.
TEST_F(Launch, RunsNothingAsAdministratorAndKeepsTheReferenceUntilTermination) {
    testsupport::ControllerHarness app(authorization, contents, defaultsFile);
    app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

    app.controller.awakeFromNib();

    EXPECT_THAT(authorization.invocations(), IsEmpty());
    EXPECT_EQ(authorization.createCount(), 1);
    EXPECT_NE(app.controller.myAuthorizationRef, nullptr);
    EXPECT_EQ(app.controller.err, exec::errAuthorizationSuccess);
    EXPECT_THAT(authorization.freeFlags(), IsEmpty());
    // Together with the empty free flags this shows that the launch holds on to its one reference.
    EXPECT_EQ(authorization.liveReferences(), 1u);

    // This notification comes after awakeFromNib and must not create a second reference;
    // createCount is checked again at the end.
    app.controller.applicationDidFinishLaunching(nullptr);
    app.controller.applicationWillTerminate(nullptr);

    // Exactly one release, and with the flag that destroys the rights, so that they do not stay
    // usable after the application has quit.
    EXPECT_THAT(authorization.freeFlags(), ElementsAre(exec::kAuthorizationFlagDestroyRights));
    EXPECT_EQ(authorization.liveReferences(), 0u);
    EXPECT_EQ(app.controller.err, exec::errAuthorizationSuccess);
    EXPECT_EQ(authorization.createCount(), 1);
    EXPECT_THAT(authorization.invocations(), IsEmpty());
}

TEST_F(Launch, VersionLabelIsTheBundleVersionExactly) {
    // The second value has blanks at both ends and a bracket, which would expose trimming or
    // parsing. The short version string is there to show that it is not used instead.
    for (const std::string version : {"1.2", " 2.0 beta (7) "}) {
        writeInfoPlist({{"CFBundleVersion", version}, {"CFBundleShortVersionString", "other"}});
        testsupport::ControllerHarness app(authorization, contents, defaultsFile);
        app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

        app.controller.awakeFromNib();

        EXPECT_EQ(app.layout.versionText.stringValue(), version);
    }
}

TEST_F(Launch, VersionLabelStaysEmptyWithoutABundleVersion) {
    // Replaces the file from SetUp, so the plist is readable but has no version key.
    writeInfoPlist({{"CFBundleName", "VPN Quillon"}});
    testsupport::ControllerHarness app(authorization, contents, defaultsFile);
    app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

    app.controller.awakeFromNib();

    EXPECT_EQ(app.layout.versionText.stringValue(), "");
}

TEST_F(Launch, VersionLabelStaysEmptyWithoutAnInfoPlist) {
    // Undoes what SetUp wrote; unlike the test above, there is no file to read at all.
    std::filesystem::remove(contents + "/Info.plist");
    testsupport::ControllerHarness app(authorization, contents, defaultsFile);
    app.alerts.scriptAnswers({toolkit::NSAlertAlternateReturn});

    // The capture covers the launch alone and is ended before the checks.
    testing::internal::CaptureStderr();
    app.controller.awakeFromNib();
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_EQ(app.layout.versionText.stringValue(), "");
    // The message has to name the missing file, so that a broken bundle can be recognized.
    EXPECT_THAT(message, testing::HasSubstr(contents + "/Info.plist"));
    EXPECT_FALSE(app.layout.statusText.stringValue().empty());  // the launch went on
}

}  // namespace
