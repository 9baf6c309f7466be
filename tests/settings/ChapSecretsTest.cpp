// The chap-secrets line: the plain form for ordinary texts, and what pppd reads back for any text.
#include "app/controller/ChapSecrets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "machine/vpnd/PppdSecretsWords.h"

namespace settings_test {
namespace {

using ::testing::ElementsAre;

struct ExactLine {
    std::string user, password, line;
};

void PrintTo(const ExactLine& exactLine, std::ostream* out) {
    *out << ::testing::PrintToString(exactLine.user) << " "
         << ::testing::PrintToString(exactLine.password);
}

class ChapSecretsExactLineTest : public ::testing::TestWithParam<ExactLine> {};

TEST_P(ChapSecretsExactLineTest, WritesTheLine) {
    EXPECT_EQ(chapSecretsLine(GetParam().user, GetParam().password), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Lines, ChapSecretsExactLineTest,
                         ::testing::Values(
                             // Ordinary texts stand as typed.
                             ExactLine{"vpnuser", "s3cret", "vpnuser * s3cret *"},
                             ExactLine{"a*b", "$x;y`z`&|<>()!?*", "a*b * $x;y`z`&|<>()!?* *"},
                             ExactLine{"j\xc3\xb6rg", "\xe6\x97\xa5\xe6\x9c\xac",
                                       "j\xc3\xb6rg * \xe6\x97\xa5\xe6\x9c\xac *"},
                             // Anything pppd would act on makes a quoted word.
                             ExactLine{"with blank", "p", "\"with blank\" * p *"},
                             ExactLine{"o'neil", "say \"hi\"", "\"o'neil\" * \"say \\\"hi\\\"\" *"},
                             ExactLine{"u", "back\\slash", "u * \"back\\\\slash\" *"},
                             ExactLine{"u", "#1", "u * \"#1\" *"},
                             ExactLine{"u", "two\nlines\ttab", "u * \"two\\012lines\\011tab\" *"},
                             ExactLine{"u", "", "u * \"\" *"}));

class ChapSecretsReadBackTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ChapSecretsReadBackTest, PppdReadsExactlyTheTypedTexts) {
    const std::string& text = GetParam();
    for (const auto& [user, password] :
         {std::pair{text, std::string("pw")}, std::pair{std::string("user"), text},
          std::pair{text, text}}) {
        const std::string line = chapSecretsLine(user, password);
        EXPECT_THAT(vpnd::pppdSecretsEntries(line),
                    ElementsAre(ElementsAre(user, "*", password, "*")))
            << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << "one line only: " << line;
    }
}

INSTANTIATE_TEST_SUITE_P(HostileTexts, ChapSecretsReadBackTest,
                         ::testing::Values("a b", " lead", "trail ", "\t", "\"", "'", "\"'\"", "\\",
                                           "\\\\n", "#", "a#b", "x # y", "\\\n", "line\nfeed",
                                           "cr\rlf\n", "\x01\x7f", "\\101", "\\x41",
                                           "$(touch /tmp/x)", "* * *", "-- opt",
                                           "\xc3\xa9t\xc3\xa9 \"q\"", "' or '1'='1"));

// Quoting is kept for the texts that need it: for each byte, the text "a<byte>b" is written plain
// exactly when pppd would read the plain form back unchanged. Control characters pppd would keep
// are quoted all the same, so that the file stays one clean line.
TEST(ChapSecretsWordTest, QuotesExactlyTheTextsPppdWouldMisread) {
    for (int byte = 1; byte < 256; ++byte) {
        const std::string text = std::string("a") + static_cast<char>(byte) + "b";
        const bool plainReadsBack =
            vpnd::pppdSecretsEntries(text) == std::vector<vpnd::SecretsEntry>{{text}};
        const bool control = byte < 0x20 || byte == 0x7f;
        const bool quoted = chapSecretsWord(text) != text;
        EXPECT_EQ(quoted, !plainReadsBack || control) << "byte " << byte;
    }
}

}  // namespace
}  // namespace settings_test
