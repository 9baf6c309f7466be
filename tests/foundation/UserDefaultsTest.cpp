// UserDefaults on a file of the test's own: absent keys and values kept between instances.
#include "foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace foundation {
namespace {

TEST(UserDefaults, AbsentKeyReadsFalse) {
    testsupport::TemporaryFolder folder;
    const UserDefaults defaults(folder / "defaults.ini");

    EXPECT_FALSE(defaults.boolForKey("donated"));
}

TEST(UserDefaults, StoredTrueIsFoundByTheNextInstance) {
    testsupport::TemporaryFolder folder;
    const std::string file = folder / "defaults.ini";
    {
        UserDefaults defaults(file);
        defaults.setBoolForKey(true, "donated");
        EXPECT_TRUE(defaults.boolForKey("donated"));
    }

    const UserDefaults nextLaunch(file);
    EXPECT_TRUE(nextLaunch.boolForKey("donated"));
    EXPECT_FALSE(nextLaunch.boolForKey("other"));
}

TEST(UserDefaults, StoredFalseReadsFalse) {
    testsupport::TemporaryFolder folder;
    const std::string file = folder / "defaults.ini";
    UserDefaults(file).setBoolForKey(true, "donated");
    UserDefaults(file).setBoolForKey(false, "donated");

    EXPECT_FALSE(UserDefaults(file).boolForKey("donated"));
}

TEST(UserDefaults, AStringIsFoundAsTypedByTheNextInstanceAndAnAbsentOneIsNone) {
    testsupport::TemporaryFolder folder;
    const std::string file = folder / "defaults.ini";
    EXPECT_EQ(UserDefaults(file).stringForKey("address"), std::nullopt);

    for (const std::string text : {"vpn.example.com", "", "Ünï \"quoted\" = ; [x]"}) {
        UserDefaults(file).setStringForKey(text, "address");
        EXPECT_EQ(UserDefaults(file).stringForKey("address"), text);
    }
    EXPECT_EQ(UserDefaults(file).stringForKey("other"), std::nullopt);
}

TEST(UserDefaults, FailureToStoreIsReportedOnStandardError) {
    testsupport::TemporaryFolder folder;
    const std::string plainFile = folder / "not-a-folder";
    ASSERT_TRUE(std::ofstream(plainFile) << "x");
    UserDefaults defaults(plainFile + "/defaults.ini");

    testing::internal::CaptureStderr();
    defaults.setBoolForKey(true, "donated");
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_NE(said.find("cannot save the preferences"), std::string::npos) << said;
    EXPECT_NE(said.find("donated"), std::string::npos) << said;
}

}  // namespace
}  // namespace foundation
