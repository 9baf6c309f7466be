// shellQuote: every value comes back from a real /bin/sh as one word, byte for byte.
#include "exec/ShellQuote.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/Command.h"

namespace exec {
namespace {

// Feeds each value through shellQuote into a real shell's printf and expects the same bytes back
// with exit status 0. The length is checked too, which fixes the form of the quoting and not only
// its effect. A new case needs just a name, which becomes part of the test's name, and a value.
struct QuotedValue {
    const char* name;
    std::string value;
};

// Makes a failure message show the case's name instead of a dump of the struct's bytes.
void PrintTo(const QuotedValue& quoted, std::ostream* out) { *out << quoted.name; }

class ShellQuote : public testing::TestWithParam<QuotedValue> {};

TEST_P(ShellQuote, ShellReadsBackExactlyTheValueAsOneWord) {
    const std::string& value = GetParam().value;
    const std::string quoted = shellQuote(value);

    // printf prints its one argument after the format; a second word would be printed too.
    const auto printed = testsupport::runCommand("printf %s " + quoted);

    EXPECT_EQ(printed.exitStatus, 0);
    EXPECT_EQ(printed.output, value);
    const auto singleQuotes =
        static_cast<std::size_t>(std::count(value.begin(), value.end(), '\''));
    // Two quotes enclose the value, and each single quote inside grows from one character to the
    // four of '\''. So "it's" has 4 + 3 + 2 = 9 characters.
    EXPECT_EQ(quoted.size(), value.size() + 3 * singleQuotes + 2);
}

// The empty value matters for its length: printf would print nothing even without the quotes, but
// the length must be 2. "-n" and "%s%d%%" come after the format, so printf prints them as plain
// text.
INSTANTIATE_TEST_SUITE_P(
    Exec, ShellQuote,
    testing::Values(
        QuotedValue{"Empty", ""}, QuotedValue{"Blank", "a b"}, QuotedValue{"Blanks", "  a  b  "},
        QuotedValue{"Tab", "a\tb"}, QuotedValue{"LineFeed", "a\nb"}, QuotedValue{"Dollar", "$HOME"},
        QuotedValue{"CommandSubstitution", "$(echo x)"}, QuotedValue{"Backquote", "`echo x`"},
        QuotedValue{"DoubleQuote", "\"a\""}, QuotedValue{"Backslash", "a\\b\\"},
        QuotedValue{"Semicolon", "a;echo x"}, QuotedValue{"Ampersand", "a&b&"},
        QuotedValue{"VerticalBar", "a|cat"}, QuotedValue{"AngleBrackets", "<in >out"},
        QuotedValue{"Parentheses", "(a)"}, QuotedValue{"Asterisk", "*"},
        QuotedValue{"QuestionMark", "?"}, QuotedValue{"Brackets", "[ab]"},
        QuotedValue{"Braces", "{a,b}"}, QuotedValue{"Tilde", "~"}, QuotedValue{"Hash", "#comment"},
        QuotedValue{"Exclamation", "!"}, QuotedValue{"Equals", "a=b"},
        QuotedValue{"Percent", "%s%d%%"}, QuotedValue{"Dash", "-n"},
        QuotedValue{"SingleQuoteAlone", "'"}, QuotedValue{"SingleQuotes", "'''"},
        QuotedValue{"SingleQuotesAtTheEnds", "'a'"}, QuotedValue{"Apostrophe", "it's"},
        QuotedValue{"SeveralSingleQuotes", "a'b''c'"}, QuotedValue{"NonAscii", "Grüße € 日本"},
        QuotedValue{"NonUtf8Bytes", "\xff\xfe"},
        QuotedValue{"Everything", " \t\n$`\"\\;&|<>()*?[]{}~#!=%'"}),
    [](const testing::TestParamInfo<QuotedValue>& info) { return info.param.name; });

}  // namespace
}  // namespace exec
