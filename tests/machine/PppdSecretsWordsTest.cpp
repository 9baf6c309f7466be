// pppd's reading of a secrets file: words, quotes, escapes, comments, and where entries begin.
#include "machine/vpnd/PppdSecretsWords.h"

#include <gtest/gtest.h>

namespace machine_test {
namespace {

struct SecretsText {
    const char* name;
    std::string text;
    std::vector<vpnd::SecretsEntry> entries;
};

void PrintTo(const SecretsText& secrets, std::ostream* out) { *out << secrets.name; }

class PppdSecretsWordsTest : public testing::TestWithParam<SecretsText> {};

TEST_P(PppdSecretsWordsTest, ReadsTheEntriesAsPppdDoes) {
    EXPECT_EQ(vpnd::pppdSecretsEntries(GetParam().text), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PppdSecretsWordsTest,
    testing::Values(SecretsText{"BlanksAndTabs", "a  b\t c\n", {{"a", "b", "c"}}},
                    SecretsText{"OneEntryPerLine",
                                "alice * pass *\nbob * other *\n",
                                {{"alice", "*", "pass", "*"}, {"bob", "*", "other", "*"}}},
                    SecretsText{"Comments",
                                "# client server secret\n\n  alice * p *  # trailing\na#b c\nd",
                                {{"alice", "*", "p", "*"}, {"a"}, {"d"}}},
                    SecretsText{"ABackslashEndsNoComment", "a # c \\\nb", {{"a"}, {"b"}}},
                    SecretsText{"Quotes", "\"x y\"z 'p\"q' \"# not\"", {{"x yz", "p\"q", "# not"}}},
                    SecretsText{"Escapes",
                                R"(a\sb \101\x41\x4a\q "\"\\" \1012 \#x)",
                                {{"a b", "AAJq", "\"\\", "A2", "#x"}}},
                    SecretsText{"AJoinedLineGoesOnWithTheEntry",
                                "alice *\\\n pass *\njo\\\nined",
                                {{"alice", "*", "pass", "*"}, {"joined"}}},
                    SecretsText{"AQuotedLineFeedGoesOnWithTheEntry",
                                "\"two\nlines\" x\ny",
                                {{"two\nlines", "x"}, {"y"}}},
                    SecretsText{"EmptyQuotedWords", "\"\" x \"\"", {{"", "x"}}},
                    SecretsText{"NoWords", "  \n# only a comment\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine_test
