// Pictures from the bundle's resource folder, sharp on high-density screens; a missing picture is
// reported and shows nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

#include "app/toolkit/qt/QtImageView.h"
#include "tests/gui/QtTestEnvironment.h"

namespace {

using ::testing::HasSubstr;

// Run a second time with QT_SCALE_FACTOR=2, where it proves that the screen is high-density.
TEST(HighDensityScreen, IsInEffectWhenAsked) {
    if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "normal-density run";
    EXPECT_EQ(QLabel().devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
}

TEST(QtImageView, ShowsEachPictureOfTheBundleSharplyAtItsSize) {
    const std::string resources = guitest::builtBundle().resourcePath();
    for (const char* name : {"offswitch.png", "onswitch.png", "red.png", "green.png"}) {
        SCOPED_TRACE(name);
        QLabel label;
        toolkit::QtImageView view(label, resources);
        view.setImageNamed(name);
        const QPixmap shown = label.pixmap();
        ASSERT_FALSE(shown.isNull());
        const double expectedRatio = label.devicePixelRatioF() > 1 ? 2 : 1;
        EXPECT_EQ(shown.devicePixelRatio(), expectedRatio);
        // On screen the picture takes the size of the 1x file whichever file was loaded.
        const QSize size = QImage(QString::fromStdString(resources + "/" + name)).size();
        EXPECT_EQ(shown.deviceIndependentSize().toSize(), size);
    }
}

TEST(QtImageView, AMissingPictureIsReportedAndEmptiesTheView) {
    QLabel label;
    toolkit::QtImageView view(label, guitest::builtBundle().resourcePath());
    view.setImageNamed("red.png");
    ::testing::internal::CaptureStderr();
    view.setImageNamed("purple.png");
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(reported, HasSubstr("cannot show the picture \"purple.png\""));
    EXPECT_TRUE(label.pixmap().isNull());
}

TEST(PictureFileForScreen, TakesTheHighDensityVariantOnlyWhereItHelpsAndExists) {
    const QTemporaryDir folder;
    for (const char* file : {"both.png", "both@2x.png", "single.png", "plain", "plain@2x"}) {
        QFile(folder.filePath(file)).open(QIODevice::WriteOnly);
    }
    const std::string base = folder.path().toStdString();
    const struct {
        const char* name;
        double screenRatio;
        const char* expectedFile;
        double expectedRatio;
    } cases[] = {
        {"both.png", 1.0, "both.png", 1.0},    {"both.png", 2.0, "both@2x.png", 2.0},
        {"both.png", 1.5, "both@2x.png", 2.0}, {"single.png", 2.0, "single.png", 1.0},
        {"plain", 2.0, "plain@2x", 2.0},       {"absent.png", 2.0, "absent.png", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.screenRatio));
        const toolkit::PictureFile file =
            toolkit::pictureFileForScreen(base, c.name, c.screenRatio);
        EXPECT_EQ(file.path, base + "/" + c.expectedFile);
        EXPECT_EQ(file.devicePixelRatio, c.expectedRatio);
    }
}

}  // namespace
