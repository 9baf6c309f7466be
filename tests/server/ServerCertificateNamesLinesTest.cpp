// The set-up sheet's "Add to the Server Certificate" as the controller runs it: the names file
// installed through a staging file, the running server restarted with the stop and start lines,
// and nothing run for a name a certificate cannot carry or past a dismissed dialog.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "exec/auth/RecordingAuthorization.h"
#include "foundation/FileContents.h"
#include "foundation/FileManager.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/ListedProcess.h"

namespace {

using exec::RecordingAuthorization;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

constexpr const char* kQuery = "ps -Ajc | grep vpnd | tr -s ' ' | cut -d ' ' -f 2";
constexpr const char* kInstallPrefix = "/bin/cp -f '";
constexpr const char* kOwnerAndMode =
    "/usr/sbin/chown root:wheel /var/lib/vpnd/server-names && /bin/chmod 644 "
    "/var/lib/vpnd/server-names";

class ServerCertificateNamesLines : public testing::Test {
  protected:
    ServerCertificateNamesLines() : harness(authorization) {
        harness.createAuthorization();
        // These run on the host: its real daemon log must not exist, or the start would differ.
        EXPECT_FALSE(foundation::fileExistsAtPath("/var/log/ppp/vpnd.log"));
        // Namesakes from elsewhere on this host are not this test's daemon.
        harness.isDaemonProcess = [](std::string_view) { return false; };
        authorization.setResponder([this](const RecordingAuthorization::Invocation& run) {
            const std::string& line = run.arguments.back();
            if (line.starts_with(kInstallPrefix)) {
                const std::size_t end = line.find('\'', std::string(kInstallPrefix).size());
                installed = foundation::contentsOfFile(line.substr(
                    std::string(kInstallPrefix).size(), end - std::string(kInstallPrefix).size()));
            }
            return RecordingAuthorization::Reply{};
        });
    }

    // The install line of a staging file named server-names into vpnd's state folder.
    static bool isInstallLine(const std::string& line) {
        return line.starts_with(kInstallPrefix) &&
               line.ends_with("/server-names' '/var/lib/vpnd/'");
    }

    RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
    std::optional<std::string> installed;  // the staging file's bytes when it was installed
};

TEST_F(ServerCertificateNamesLines, AStoppedServerGetsTheNamesFileAndNothingElse) {
    EXPECT_TRUE(harness.controller.setExtraServerNames({"router.example.net", "198.51.100.9"}));

    const std::vector<std::string> lines = authorization.shellLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(isInstallLine(lines[0])) << lines[0];
    EXPECT_EQ(lines[1], kOwnerAndMode);
    EXPECT_EQ(installed, "router.example.net\n198.51.100.9\n");
    EXPECT_THAT(harness.alerts.shown(), IsEmpty());
}

TEST_F(ServerCertificateNamesLines, ARunningServerIsRestartedWithTheStopAndStartLines) {
    testsupport::TemporaryFolder folder;
    // A stand-in that leads its own session, as the detached daemon does, so that the daemon
    // query finds its id however wide the host's ids are; ended by the recorded kill line.
    testsupport::ListedProcess daemon = testsupport::ListedProcess::namesake(
        folder.path(), std::nullopt, testsupport::ListedProcess::Session::own);
    ASSERT_TRUE(daemon.alive());
    const std::string id = std::to_string(daemon.pid());
    harness.isDaemonProcess = [id](std::string_view listed) { return listed == id; };
    authorization.setResponder([&](const RecordingAuthorization::Invocation& run) {
        const std::string& line = run.arguments.back();
        if (line.starts_with("kill -9 ")) daemon.stop();
        return RecordingAuthorization::Reply{exec::errAuthorizationSuccess,
                                             line == kQuery ? id + "\n" : ""};
    });

    EXPECT_TRUE(harness.controller.setExtraServerNames({"vpn.example.com"}));

    const std::vector<std::string> lines = authorization.shellLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(isInstallLine(lines[0])) << lines[0];
    const std::string resources = "'" + harness.bundle.resourcePath() + "/";
    EXPECT_THAT(
        std::vector(lines.begin() + 1, lines.end()),
        ElementsAre(kOwnerAndMode, "rm -Rf /Library/StartupItems/VPN", kQuery,
                    "kill -9  " + id + "\n", "/bin/rm -f /var/log/ppp/vpnd.log",
                    "/usr/bin/touch /var/log/ppp/vpnd.log", "/bin/mkdir /Library/StartupItems/VPN",
                    "/bin/cp -f " + resources + "startupScript' /Library/StartupItems/VPN/VPN",
                    "/usr/sbin/chown root:wheel /Library/StartupItems/VPN/VPN",
                    "/bin/chmod 755 /Library/StartupItems/VPN/VPN",
                    "/bin/cp -f " + resources +
                        "StartupParameters.plist' /Library/StartupItems/VPN/"
                        "StartupParameters.plist",
                    "/usr/sbin/vpnd &"));
}

TEST_F(ServerCertificateNamesLines, ANameNoCertificateCanCarryRunsNothing) {
    for (const std::string& name :
         {std::string("a,b.example"), std::string("two\nlines.example"),
          std::string("it's.example"), std::string("$(reboot).example"), std::string("x;rm -rf /"),
          std::string(64, 'a') + ".x", std::string("b\xc3\xbc") + "cher.example",
          std::string("CN=x"), std::string()}) {
        EXPECT_FALSE(harness.controller.setExtraServerNames({"vpn.example.com", name})) << name;
    }
    EXPECT_THAT(authorization.shellLines(), IsEmpty());
}

// A dismissed dialog: the first line does not run, so nothing is installed and nothing restarts;
// the cancel is the user's own choice, logged and not alerted.
TEST_F(ServerCertificateNamesLines, ADismissedDialogChangesNothing) {
    exec::RefusingAuthorization refusing;
    testsupport::ControllerHarness dismissed(refusing);
    dismissed.createAuthorization();
    dismissed.isDaemonProcess = [](std::string_view) { return false; };

    EXPECT_FALSE(dismissed.controller.setExtraServerNames({"vpn.example.com"}));

    EXPECT_EQ(refusing.attempts(), 1);
    EXPECT_EQ(dismissed.controller.err, exec::errAuthorizationCanceled);
    EXPECT_THAT(dismissed.alerts.shown(), IsEmpty());
    EXPECT_THAT(dismissed.logged,
                ElementsAre(HasSubstr("Add to the Server Certificate was cancelled at the "
                                      "administrator dialog; no administrator line had run")));
}

}  // namespace
