// The server log window on the log of the real daemon, in a freshly booted sandbox machine: the
// start's lines shown as vpnd writes them, sessions followed, the log followed again after a
// stop removes it and a start creates it anew, and no one of a killed run listed, by the status
// or by the marks of its end and of the next start. This kernel has no PPP, so no real pppd
// writes a session line here: the session lines are appended in the form the daemon's PPP hooks
// write.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <fstream>

#include "app/serverlog/LogFollower.h"
#include "app/serverlog/qt/ServerLogWindow.h"
#include "exec/ShellRunners.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/support/AccessibleControl.h"
#include "tests/support/AsNobody.h"
#include "tests/support/ControllerHarness.h"
#include "tests/support/RunningForReal.h"
#include "tests/support/SandboxMachine.h"

namespace serverlog {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr const char* kDaemonLog = "/var/log/ppp/vpnd.log";

// Bounds a check that never comes true; measures nothing.
constexpr int kGiveUpMilliseconds = 30000;

class ServerLogInSandbox : public testing::Test {
  protected:
    ServerLogInSandbox() : harness(authorization, QUILLON_BUNDLE_CONTENTS) {
        authorization.setResponder(testsupport::runningForReal());
        harness.createAuthorization();
    }

    void SetUp() override {
        ASSERT_TRUE(testsupport::insideSandboxMachine());
        harness.fill(testsupport::validSettingsForm());
    }

    ~ServerLogInSandbox() override {
        if (testsupport::insideSandboxMachine()) exec::runShellLineAsUser("pkill -x vpnd");
    }

    template <class Widget>
    Widget& named(const char* accessibleName) {
        return testsupport::accessibleControl<Widget>(*window, accessibleName);
    }
    std::string shownLog() {
        return named<QPlainTextEdit>("Server log").toPlainText().toStdString();
    }
    int sessionCount() { return named<QTableWidget>("Sessions on now").rowCount(); }
    bool eventually(const std::function<bool()>& check) {
        return QTest::qWaitFor(check, kGiveUpMilliseconds);
    }

    exec::RecordingAuthorization authorization;
    testsupport::ControllerHarness harness;
    QMainWindow mainWindow;
    ServerLogWindow* window = new ServerLogWindow(mainWindow);
};

void appendToDaemonLog(const std::string& line) {
    std::ofstream(kDaemonLog, std::ios::app) << line << '\n';
}

TEST_F(ServerLogInSandbox, FollowsTheRealDaemonsLogAcrossAStopAndAStart) {
    window->show();
    EXPECT_TRUE(
        eventually([&] { return named<QLabel>("Log state").text().contains("does not exist"); }));

    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    EXPECT_TRUE(eventually([&] { return shownLog().find("serving ") != std::string::npos; }));
    // The log is root:admin 0640: a plain user cannot read it.
    EXPECT_TRUE(testsupport::checkAsNobody(
        [] { return LogFollower(kDaemonLog).poll().state == LogFollower::State::Unreadable; }));

    appendToDaemonLog(
        "2026-12-18 18:04:05 vpnd[42]: session up: interface=ppp0 service=L2TP "
        "client=192.0.2.10 address=10.0.0.20 account=\"alice\"");
    EXPECT_TRUE(eventually([&] { return sessionCount() == 1; }));
    EXPECT_EQ(named<QTableWidget>("Sessions on now").item(0, 0)->text(), "alice");
    appendToDaemonLog(
        "2026-12-18 18:09:05 vpnd[42]: session down: interface=ppp0 service=L2TP "
        "client=192.0.2.10 address=10.0.0.20 account=\"alice\"");
    EXPECT_TRUE(eventually([&] { return sessionCount() == 0; }));
    appendToDaemonLog(
        "2026-12-18 18:10:00 vpnd[42]: session up: interface=ppp1 service=PPTP "
        "client=192.0.2.11 address=10.0.0.21 account=\"bob\"");
    EXPECT_TRUE(eventually([&] { return sessionCount() == 1; }));

    harness.controller.startupItem(nullptr);
    ASSERT_FALSE(harness.controller.checkVPND());
    EXPECT_TRUE(eventually([&] {
        return named<QLabel>("Log state").text().contains("does not exist") && sessionCount() == 0;
    }));

    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    EXPECT_TRUE(eventually([&] {
        return shownLog().find("serving ") != std::string::npos &&
               shownLog().find("session up") == std::string::npos;
    }));
    EXPECT_EQ(sessionCount(), 0);
}

// vpnd killed with sessions on, as kill -9 does, and started again appending to the same log:
// once the status says the daemon is not running, the window lists no one, and the old
// sessions do not come back with the new run.
TEST_F(ServerLogInSandbox, ListsNoOneAfterTheDaemonIsKilledAndStartedAgain) {
    delete window;
    window = new ServerLogWindow(mainWindow, kDaemonLog, [&] {
        return harness.layout.statusText.stringValue() == "Started";
    });
    window->show();
    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    appendToDaemonLog(
        "2026-12-18 18:04:05 vpnd[42]: session up: interface=ppp0 service=L2TP "
        "client=unknown address=10.0.0.20 account=\"alice\"");
    appendToDaemonLog(
        "2026-12-18 18:04:06 vpnd[42]: session up: interface=ppp1 service=PPTP "
        "client=192.0.2.11 address=10.0.0.21 account=\"bob\"");
    ASSERT_TRUE(eventually([&] { return sessionCount() == 2; }));

    harness.controller.killVPND();
    // The killed daemon is listed until its guardian has put the machine back.
    ASSERT_TRUE(eventually([&] { return !harness.controller.checkVPND(); }));
    harness.controller.setState();
    EXPECT_TRUE(eventually([&] { return sessionCount() == 0; }));

    const std::size_t before = shownLog().size();
    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    EXPECT_TRUE(
        eventually([&] { return shownLog().find("serving ", before) != std::string::npos; }));
    EXPECT_EQ(sessionCount(), 0);
}

// A server killed and started again (a crash, a start at boot) goes on appending to the log that
// holds its old sessions: a window opened while the new one runs lists none of them, for the end
// of the old run that the guardian wrote and the new run's start.
TEST_F(ServerLogInSandbox, AWindowOpenedAfterAKilledServerStartedAgainListsNoOneOfTheOldRun) {
    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    appendToDaemonLog(
        "2026-12-18 18:04:05 vpnd[42]: session up: interface=ppp0 service=L2TP "
        "client=unknown address=10.0.0.20 account=\"alice\"");
    harness.controller.killVPND();
    ASSERT_TRUE(eventually([&] { return !harness.controller.checkVPND(); }));
    harness.controller.startupItem(nullptr);
    ASSERT_TRUE(harness.controller.checkVPND());
    harness.controller.setState();

    delete window;
    window = new ServerLogWindow(mainWindow, kDaemonLog, [&] {
        return harness.layout.statusText.stringValue() == "Started";
    });
    window->show();
    ASSERT_TRUE(
        eventually([&] { return shownLog().find("account=\"alice\"") != std::string::npos; }));
    EXPECT_THAT(shownLog(), HasSubstr("]: server stopped"));
    EXPECT_EQ(sessionCount(), 0);
}

}  // namespace
}  // namespace serverlog
