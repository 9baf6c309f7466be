// One instance per user: a second launch of the real executable brings back the first one's
// window and ends; the socket of a killed instance does not stand in the way of a launch; the
// running instance answers a "show" request only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <QFileInfo>
#include <QLocalSocket>
#include <QMainWindow>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/toolkit/qt/SingleInstance.h"
#include "tests/gui/ApplicationRun.h"

namespace {

using SingleInstanceLaunch = guitest::ApplicationRun;

QMainWindow* shownMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

TEST_F(SingleInstanceLaunch, ASecondLaunchBringsBackTheClosedWindowAndEnds) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", surroundings.instanceFolder);
    second.setProcessEnvironment(environment);

    bool closedBeforeTheSecondLaunch = false;
    bool shownAfterIt = false;
    QTimer::singleShot(0, [&] {
        QMainWindow* window = shownMainWindow();
        if (window == nullptr) return QApplication::exit(EXIT_FAILURE);
        window->close();
        closedBeforeTheSecondLaunch = !window->isVisible();
        QObject::connect(&second, &QProcess::finished, [&, window] {
            shownAfterIt = window->isVisible();
            QApplication::quit();
        });
        second.start(QUILLON_APP_EXECUTABLE, {});
    });
    // A bound, not a measure: a second launch that hangs ends the test instead of blocking it.
    QTimer::singleShot(60000, [&] {
        second.kill();
        QApplication::exit(EXIT_FAILURE);
    });

    EXPECT_EQ(run(), EXIT_SUCCESS);

    EXPECT_TRUE(closedBeforeTheSecondLaunch);
    EXPECT_TRUE(shownAfterIt);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), EXIT_SUCCESS);
    // It ended at the handover: no window of its own, no alert of a launch on this host.
    EXPECT_THAT(second.readAllStandardError().toStdString(),
                ::testing::Not(::testing::HasSubstr("alert")));
    EXPECT_EQ(services.alerts.shown().size(), 1u);  // the first launch's donation reminder only
}

// A real instance killed outright leaves its socket behind, with no one listening on it.
TEST(SingleInstance, TheSocketOfAKilledInstanceIsTakenOver) {
    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance(QString::fromStdString(folder.path()));
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.path()));
    killed.setProcessEnvironment(environment);
    killed.start(QUILLON_APP_EXECUTABLE, {});
    // On this host it stops at its first alert, serving the socket all the while.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(instance.socketPath()); }, 30000));
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(instance.socketPath()));

    ASSERT_TRUE(instance.claim());

    QLocalSocket later;
    later.connectToServer(instance.socketPath());
    EXPECT_TRUE(later.waitForConnected(5000)) << "the new instance does not serve the socket";
}

TEST(SingleInstance, AFolderWithoutInstanceIsClaimedAndServed) {
    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance(QString::fromStdString(folder.path()));
    ASSERT_TRUE(instance.claim());
    EXPECT_TRUE(QFileInfo(instance.socketPath()).exists());
    // Only its user may connect.
    EXPECT_EQ(QFileInfo(instance.socketPath()).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
}

// What the running instance makes of a later launch's request: one line, "show", however it
// arrives, brings the window back and is answered; any other line is hung up on.
struct Request {
    const char* name;
    std::vector<const char*> writes;  // each served by the instance before the next
    const char* answer;
    int handovers;
};

class SingleInstanceRequest : public ::testing::TestWithParam<Request> {};

TEST_P(SingleInstanceRequest, IsAnsweredOnlyWhenItAsksToShow) {
    testsupport::TemporaryFolder folder;
    toolkit::SingleInstance instance(QString::fromStdString(folder.path()));
    int handovers = 0;
    instance.onHandover([&] { ++handovers; });
    ASSERT_TRUE(instance.claim());

    QLocalSocket later;
    later.connectToServer(instance.socketPath());
    ASSERT_TRUE(later.waitForConnected(5000));
    for (const char* bytes : GetParam().writes) {
        later.write(bytes);
        later.flush();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return later.state() == QLocalSocket::UnconnectedState; }, 10000))
        << "the instance did not hang up";

    EXPECT_EQ(later.readAll().toStdString(), GetParam().answer);
    EXPECT_EQ(handovers, GetParam().handovers);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceRequest,
    ::testing::Values(Request{"Show", {"show\n"}, "shown\n", 1},
                      Request{"ShowInPieces", {"sh", "o", "w\n"}, "shown\n", 1},
                      Request{"ShowAndMoreAfterIt", {"show\nshow\n"}, "shown\n", 1},
                      Request{"AnotherLine", {"hide\n"}, "", 0},
                      Request{"ALongerLine", {"show me\n"}, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
