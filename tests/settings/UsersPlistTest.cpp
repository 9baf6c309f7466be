// The account read from users.plist files of every shape.
#include "app/controller/UsersPlist.h"

#include <gtest/gtest.h>

#include "tests/settings/XmlPlist.h"

namespace settings_test {
namespace {

// Checks that reading an account out of property-list bytes yields a user and a password only
// where the file holds a non-empty string. Each row pairs the bytes with the two expected values,
// std::nullopt meaning that nothing may be found. The test parses the bytes, hands the dictionary
// to readUsersPlist and compares both results, so one missing value must not hide the other.
struct AccountCase {
    const char* name;
    std::string bytes;
    std::optional<std::string> user, password;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AccountCase.
void PrintTo(const AccountCase& accountCase, std::ostream* out) { *out << accountCase.name; }

class ReadUsersPlistTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(ReadUsersPlistTest, GivesTheNonEmptyStrings) {
    const auto root = foundation::dictionaryFromPropertyList(GetParam().bytes);
    // Bytes that give no dictionary are read as an empty one, which must yield neither value.
    const FoundAccount found = readUsersPlist(root.value_or(foundation::PlistValue::Dictionary{}));
    EXPECT_EQ(found.user, GetParam().user);
    EXPECT_EQ(found.password, GetParam().password);
}

// Blanks count as content, so " * " comes back untrimmed. Keys are case-sensitive: "password" does
// not supply Password.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadUsersPlistTest,
    ::testing::Values(
        AccountCase{"Both",
                    xmlPlist("<dict><key>User</key><string>a b</string><key>Password</key>"
                             "<string> * </string></dict>"),
                    "a b", " * "},
        AccountCase{"EmptyUser",
                    xmlPlist("<dict><key>User</key><string></string><key>Password</key>"
                             "<string>pw</string></dict>"),
                    std::nullopt, "pw"},
        AccountCase{"EmptyPassword",
                    xmlPlist("<dict><key>User</key><string>u</string><key>Password</key>"
                             "<string/></dict>"),
                    "u", std::nullopt},
        AccountCase{"WrongKindsAndMissing",
                    xmlPlist("<dict><key>User</key><integer>5</integer><key>password</key>"
                             "<string>pw</string></dict>"),
                    std::nullopt, std::nullopt},
        AccountCase{"ExtraKeys",
                    xmlPlist("<dict><key>Extra</key><true/><key>User</key><string>u</string>"
                             "<key>Password</key><string>pw</string></dict>"),
                    "u", "pw"},
        AccountCase{"RootIsAnArray", xmlPlist("<array><string>u</string></array>"), std::nullopt,
                    std::nullopt},
        AccountCase{"NotAPropertyList", "user * pw *", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<AccountCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace settings_test
