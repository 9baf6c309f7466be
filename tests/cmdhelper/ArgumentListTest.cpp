// The argument vector handed to the platform and the list's text in trace lines.
#include "cmdhelper/ArgumentList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using cmdhelper::ArgumentList;
using cmdhelper::argumentListText;
using cmdhelper::asciiArgumentVector;
using ::testing::ElementsAre;
using ::testing::IsNull;

TEST(ArgumentVector, HoldsEachArgumentThenTheNullEntry) {
    const ArgumentList args = std::vector<std::string>{"-rf", "with blank", "\x7f~"};
    const auto vector = asciiArgumentVector(args);
    ASSERT_TRUE(vector);
    ASSERT_EQ(vector->size(), 4u);
    EXPECT_STREQ((*vector)[0], "-rf");
    EXPECT_STREQ((*vector)[1], "with blank");
    EXPECT_STREQ((*vector)[2], "\x7f~");
    EXPECT_THAT((*vector)[3], IsNull());
}

TEST(ArgumentVector, AbsentAndEmptyListsGiveOnlyTheNullEntry) {
    EXPECT_THAT(asciiArgumentVector(std::nullopt), ::testing::Optional(ElementsAre(IsNull())));
    EXPECT_THAT(asciiArgumentVector(std::vector<std::string>{}),
                ::testing::Optional(ElementsAre(IsNull())));
}

// An argument that has no 7-bit C string would end the vector early; no vector is made at all.
TEST(ArgumentVector, RefusesAnArgumentThatCannotReachTheProgramWhole) {
    const std::vector<std::vector<std::string>> lists = {
        {"before", "caf\xc3\xa9", "after"},
        {"\x80"},
        {"a", std::string("nul\0inside", 10)},
    };
    for (const auto& list : lists) {
        EXPECT_EQ(asciiArgumentVector(list), std::nullopt) << list.back();
    }
}

TEST(ArgumentListText, WritesOneArgumentALineBetweenParentheses) {
    EXPECT_EQ(argumentListText(std::vector<std::string>{"-f", "a b", "100%"}),
              "(\n    -f,\n    a b,\n    100%\n)");
    EXPECT_EQ(argumentListText(std::vector<std::string>{}), "(\n)");
    EXPECT_EQ(argumentListText(std::nullopt), "(null)");
}

}  // namespace
