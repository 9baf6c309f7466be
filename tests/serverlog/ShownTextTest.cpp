// Text from the log as the window shows it: a table of what could forge a line, hide text or turn
// its direction, each shown as octal escapes, and ordinary text of any script left as it is.
#include "app/serverlog/ShownText.h"

#include <gtest/gtest.h>

namespace serverlog {
namespace {

struct ShownCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const ShownCase& shown, std::ostream* out) { *out << shown.name; }

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, EscapesExactlyWhatCouldBreakOrTurnALine) {
    EXPECT_EQ(shownText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    ShownText, Shown,
    testing::Values(ShownCase{"plain", "alice", "alice"},
                    ShownCase{"other_scripts", "Ünïcødé 名前 مرحبا", "Ünïcødé 名前 مرحبا"},
                    ShownCase{"line_feed", "a\nb", "a\\012b"},
                    ShownCase{"carriage_return", "a\rb", "a\\015b"},
                    ShownCase{"escape_sequence", "\x1b[31mred", "\\033[31mred"},
                    ShownCase{"delete", "a\x7f", "a\\177"},
                    ShownCase{"next_line_c1", "a\u0085b", "a\\302\\205b"},
                    ShownCase{"line_separator", "a\u2028b", "a\\342\\200\\250b"},
                    ShownCase{"paragraph_separator", "a\u2029b", "a\\342\\200\\251b"},
                    ShownCase{"right_to_left_override", "\u202Eevil", "\\342\\200\\256evil"},
                    ShownCase{"left_to_right_embedding", "\u202Ax", "\\342\\200\\252x"},
                    ShownCase{"isolate", "\u2067x\u2069", "\\342\\201\\247x\\342\\201\\251"},
                    ShownCase{"marks", "\u200E\u200F\u061C",
                              "\\342\\200\\216\\342\\200\\217\\330\\234"},
                    ShownCase{"not_utf8",
                              "a\xff"
                              "b",
                              "a\\377b"},
                    ShownCase{"cut_sequence", "a\xe2\x80", "a\\342\\200"},
                    ShownCase{"overlong", "\xc0\xaf", "\\300\\257"},
                    ShownCase{"surrogate", "\xed\xa0\x80", "\\355\\240\\200"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace serverlog
