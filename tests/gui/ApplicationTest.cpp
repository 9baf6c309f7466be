// The application main over test services: the launch, the unattended runs, and the failure when
// the window layout cannot be loaded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/toolkit/qt/ApplicationMain.h"
#include "exec/auth/RecordingAuthorization.h"
#include "tests/gui/QtTestEnvironment.h"
#include "tests/support/ControllerHarness.h"

namespace {

using guitest::ScopedEnvironmentVariable;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Application : public ::testing::Test {
  protected:
    // Runs the application until its unattended run ends it; stderr is kept in `reported`.
    int run() {
        ::testing::internal::CaptureStderr();
        const int status = toolkit::runApplication(*qApp, services.services());
        reported = ::testing::internal::GetCapturedStderr();
        return status;
    }

    exec::RecordingAuthorization authorization;
    testsupport::ServiceDoubles services{authorization, QUILLON_BUNDLE_CONTENTS};
    std::string reported;
};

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
