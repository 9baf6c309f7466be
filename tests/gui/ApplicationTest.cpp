// The application main over test services: the launch, the unattended runs, and the failure when
// the window layout cannot be loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tests/gui/ApplicationRun.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ScopedEnvironmentVariable.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testsupport::ScopedEnvironmentVariable;

using Application = guitest::ApplicationRun;

TEST_F(Application, ScreenshotRunLaunchesSavesTheWindowAndTerminates) {
    const std::string path = services.scratch / "window.png";
    const ScopedEnvironmentVariable screenshot("QUILLON_SCREENSHOT", path);

    EXPECT_EQ(run(), EXIT_SUCCESS);

    EXPECT_EQ(authorization.createCount(), 1);      // awakeFromNib ran
    EXPECT_EQ(services.alerts.shown().size(), 1u);  // the donation reminder, before the window
    EXPECT_THAT(authorization.freeFlags(),
                ElementsAre(exec::kAuthorizationFlagDestroyRights));  // applicationWillTerminate
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_GT(saved.width(), 400);
    EXPECT_GT(saved.height(), 250);
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

TEST_F(Application, FirstFrameRunQuitsAfterThePaintAndTerminates) {
    const ScopedEnvironmentVariable firstFrame("QUILLON_FIRST_FRAME_EXIT", "1");
    EXPECT_EQ(run(), EXIT_SUCCESS);
    EXPECT_THAT(authorization.freeFlags(), ElementsAre(exec::kAuthorizationFlagDestroyRights));
}

TEST_F(Application, AScreenshotThatCannotBeSavedFailsTheRun) {
    const std::string path = services.scratch / "no such folder/window.png";
    const ScopedEnvironmentVariable screenshot("QUILLON_SCREENSHOT", path);
    EXPECT_EQ(run(), EXIT_FAILURE);
    EXPECT_THAT(reported, HasSubstr("cannot save the screenshot to " + path));
    EXPECT_EQ(authorization.freeFlags().size(), 1u);
}

TEST_F(Application, OnAMachineWithoutWhatItDrivesItSaysWhatIsMissingAndRunsNothing) {
    const std::string present = services.scratch.path();
    const std::string missingFolder = services.scratch / "Library/StartupItems";
    const std::string missingDaemon = services.scratch / "usr/sbin/vpnd";
    surroundings.machineParts = {missingFolder, present, missingDaemon};

    EXPECT_EQ(run(), EXIT_FAILURE);

    ASSERT_EQ(services.alerts.shown().size(), 1u);  // no donation reminder after it
    const auto& alert = services.alerts.shown().front();
    EXPECT_EQ(alert.title, toolkit::kOutsideTheMachineTitle);
    EXPECT_THAT(alert.message, HasSubstr("\n" + missingFolder + "\n" + missingDaemon + "\n"));
    EXPECT_THAT(alert.message, Not(HasSubstr("\n" + present + "\n")));
    EXPECT_THAT(alert.message, HasSubstr("\nsudo scripts/run\n"));
    EXPECT_EQ(alert.defaultButton, "Quit");
    // The controller never launched: no authorization, no form, no status, no window.
    EXPECT_EQ(authorization.createCount(), 0);
    EXPECT_THAT(authorization.freeFlags(), IsEmpty());
    for (QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible());
}

// This host is no Mac and no sandbox machine: the real executable started on it directly stops
// at the alert (answered here by the unattended run) with everything as it was.
TEST(ApplicationOnTheHost, StopsAtTheOutsideTheMachineAlert) {
    if (::access("/usr/sbin/vpnd", F_OK) == 0) GTEST_SKIP() << "this host has a VPN daemon";
    const QTemporaryDir folder;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("QUILLON_FIRST_FRAME_EXIT", "1");
    environment.insert("XDG_RUNTIME_DIR", folder.path());
    environment.insert("XDG_CONFIG_HOME", folder.path());
    app.setProcessEnvironment(environment);
    app.start(QUILLON_APP_EXECUTABLE, {});
    ASSERT_TRUE(app.waitForFinished(30000));

    EXPECT_EQ(app.exitCode(), EXIT_FAILURE);
    const std::string errors = app.readAllStandardError().toStdString();
    EXPECT_THAT(errors, HasSubstr(std::string("the alert \"") + toolkit::kOutsideTheMachineTitle));
    EXPECT_THAT(errors, Not(HasSubstr("Plaese Donate")));
}

// The real executable, copied into a bundle of its own whose layout is missing or broken.
struct UnusableLayout {
    const char* name;
    std::optional<std::string> text;  // no file at all without it
};

void PrintTo(const UnusableLayout& layout, std::ostream* out) { *out << layout.name; }

class ApplicationWithoutLayout : public ::testing::TestWithParam<UnusableLayout> {};

TEST_P(ApplicationWithoutLayout, SaysSoOnStandardErrorAndExitsWithFailure) {
    namespace fs = std::filesystem;
    const QTemporaryDir folder;
    const fs::path contents = fs::path(folder.path().toStdString()) / "VPN Quillon.app/Contents";
    fs::create_directories(contents / "MacOS");
    fs::create_directories(contents / "Resources");
    fs::copy_file(guitest::builtBundle().infoPlistPath(), contents / "Info.plist");
    const fs::path executable = contents / "MacOS/VPN Quillon";
    fs::copy_file(QUILLON_APP_EXECUTABLE, executable);
    if (const auto& text = GetParam().text) {
        QFile layout(QString::fromStdString((contents / "Resources/MainWindow.ui").string()));
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        layout.write(text->c_str());
    }

    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_RUNTIME_DIR", folder.path());  // no other instance to hand over to
    app.setProcessEnvironment(environment);
    app.start(QString::fromStdString(executable.string()), {});
    ASSERT_TRUE(app.waitForFinished(30000));

    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), EXIT_FAILURE);
    const std::string errors = app.readAllStandardError().toStdString();
    EXPECT_THAT(errors, HasSubstr("VPN Quillon: cannot "));
    EXPECT_THAT(errors, HasSubstr("the window layout \"" +
                                  (contents / "Resources/MainWindow.ui").string() + "\""));
}

INSTANTIATE_TEST_SUITE_P(MissingOrBroken, ApplicationWithoutLayout,
                         ::testing::Values(UnusableLayout{"missing", std::nullopt},
                                           UnusableLayout{"broken",
                                                          R"(<ui version="4.0"><widget class=)"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
