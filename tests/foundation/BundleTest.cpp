// Bundle: its paths and its information dictionary read from a Contents folder of the test's own.
#include "foundation/Bundle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace foundation {
namespace {

using testing::HasSubstr;
using testsupport::TemporaryFolder;

// Checks Bundle against a Contents folder made on disk for each test. Where a test needs an
// Info.plist, it writes one at the path the bundle itself reports and then asks the bundle for the
// dictionary or for one key. The bundle is built before that file exists, so the tests rely on it
// reading the file when asked. The failure cases also capture standard error, where the reason has
// to appear.
class BundleOnDisk : public testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(contents); }

    TemporaryFolder folder;
    // The order of these members matters: contents is derived from folder, and bundle from
    // contents.
    const std::string contents = folder / "Contents";
    const Bundle bundle{contents};
};

TEST_F(BundleOnDisk, PathsLieInsideTheContentsFolder) {
    EXPECT_EQ(bundle.infoPlistPath(), contents + "/Info.plist");
    EXPECT_EQ(bundle.resourcePath(), contents + "/Resources");
    EXPECT_EQ(bundle.pathForResource("red.png"), contents + "/Resources/red.png");
}

TEST_F(BundleOnDisk, VersionIsReadExactly) {
    // The second value has spaces at both ends, so any trimming would show. Both rounds share one
    // bundle, so a version remembered from the first round would fail the second.
    for (const std::string version : {"1.2", " 2.0 beta (7) "}) {
        ASSERT_TRUE(writePropertyListToFile(
            PlistValue::Dictionary{{"CFBundleVersion", version}, {"CFBundleName", "VPN Quillon"}},
            bundle.infoPlistPath()));

        EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), version);
    }
}

TEST_F(BundleOnDisk, MissingOrNonStringKeyGivesNothing) {
    ASSERT_TRUE(
        writePropertyListToFile(PlistValue::Dictionary{{"Number", 3}}, bundle.infoPlistPath()));

    EXPECT_EQ(bundle.objectForInfoDictionaryKey("CFBundleVersion"), std::nullopt);
    // The key is present but holds the integer 3, which is not turned into the text "3".
    EXPECT_EQ(bundle.objectForInfoDictionaryKey("Number"), std::nullopt);
}

TEST_F(BundleOnDisk, MissingInfoPlistGivesNothingAndSaysWhy) {
    testing::internal::CaptureStderr();
    const auto dictionary = bundle.infoDictionary();
    const auto version = bundle.objectForInfoDictionaryKey("CFBundleVersion");
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_EQ(dictionary, std::nullopt);
    EXPECT_EQ(version, std::nullopt);
    EXPECT_THAT(message, HasSubstr(bundle.infoPlistPath()));
}

TEST_F(BundleOnDisk, UnreadableInfoPlistGivesNothingAndSaysWhy) {
    // Here the file exists and can be opened, so the failure has to come from its content.
    std::ofstream(bundle.infoPlistPath()) << "{ this is not a property list";

    testing::internal::CaptureStderr();
    const auto dictionary = bundle.infoDictionary();
    const std::string message = testing::internal::GetCapturedStderr();

    EXPECT_EQ(dictionary, std::nullopt);
    EXPECT_THAT(message, HasSubstr("information dictionary"));
    EXPECT_THAT(message, HasSubstr(bundle.infoPlistPath()));
}

}  // namespace
}  // namespace foundation
