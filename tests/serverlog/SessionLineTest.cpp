// vpnd's session lines: the form read to the letter, the account unescaped, any other line
// ignored.
#include "app/serverlog/SessionLine.h"

#include <gtest/gtest.h>

namespace serverlog {
namespace {

struct GoodLine {
    const char* name;
    std::string line;
    SessionEvent event;
};

void PrintTo(const GoodLine& line, std::ostream* out) { *out << line.name; }

class SessionLineRead : public testing::TestWithParam<GoodLine> {};

TEST_P(SessionLineRead, GivesItsEvent) {
    EXPECT_EQ(parseSessionLine(GetParam().line), GetParam().event);
}

const std::string kStamp = "2026-12-18 18:04:05 vpnd[42]: ";

INSTANTIATE_TEST_SUITE_P(
    SessionLine, SessionLineRead,
    testing::Values(
        GoodLine{
            "up",
            kStamp + "session up: interface=ppp0 service=L2TP client=192.0.2.10 "
                     "address=10.0.0.20 account=\"alice\"",
            {true, {"ppp0", "L2TP", "192.0.2.10", "10.0.0.20", "alice", "2026-12-18 18:04:05"}}},
        GoodLine{"down",
                 "2026-12-18 19:00:00 vpnd[7]: session down: interface=ppp12 service=PPTP "
                 "client=unknown address=10.0.0.21 account=\"bob\"",
                 {false, {"ppp12", "PPTP", "unknown", "10.0.0.21", "bob", "2026-12-18 19:00:00"}}},
        GoodLine{"escapes",
                 kStamp + "session up: interface=ppp1 service=L2TP client=192.0.2.11 "
                          "address=10.0.0.22 account=\"a \\\"q\\\" \\\\ \\012\\000\\177\\377 é\"",
                 {true,
                  {"ppp1", "L2TP", "192.0.2.11", "10.0.0.22",
                   std::string("a \"q\" \\ \n") + '\0' + "\x7f\xff é", "2026-12-18 18:04:05"}}},
        GoodLine{"empty_account",
                 kStamp + "session up: interface=ppp2 service=L2TP client=192.0.2.12 "
                          "address=10.0.0.23 account=\"\"",
                 {true, {"ppp2", "L2TP", "192.0.2.12", "10.0.0.23", "", "2026-12-18 18:04:05"}}},
        GoodLine{"ikev2",
                 kStamp + "session up: interface=ikev2-3 service=IKEv2 client=203.0.113.5 "
                          "address=10.0.0.28 account=\"shared secret\"",
                 {true,
                  {"ikev2-3", "IKEv2", "203.0.113.5", "10.0.0.28", "shared secret",
                   "2026-12-18 18:04:05"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadLine {
    const char* name;
    std::string line;
};

void PrintTo(const BadLine& line, std::ostream* out) { *out << line.name; }

class SessionLineIgnored : public testing::TestWithParam<BadLine> {};

TEST_P(SessionLineIgnored, GivesNoEvent) {
    EXPECT_EQ(parseSessionLine(GetParam().line), std::nullopt);
}

const std::string kFields =
    "interface=ppp0 service=L2TP client=192.0.2.10 address=10.0.0.20 account=\"alice\"";

INSTANTIATE_TEST_SUITE_P(
    SessionLine, SessionLineIgnored,
    testing::Values(
        BadLine{"other_line", kStamp + "serving L2TP on 0.0.0.0"},
        BadLine{"child_output", kStamp + "pppd: session up: " + kFields}, BadLine{"empty", ""},
        BadLine{"no_stamp", "vpnd[42]: session up: " + kFields},
        BadLine{"bad_stamp", "2026-12-18T18:04:05 vpnd[42]: session up: " + kFields},
        BadLine{"no_pid", "2026-12-18 18:04:05 vpnd[]: session up: " + kFields},
        BadLine{"other_program", "2026-12-18 18:04:05 pppd[42]: session up: " + kFields},
        BadLine{"other_event", kStamp + "session sideways: " + kFields},
        BadLine{"fields_reordered", kStamp +
                                        "session up: service=L2TP interface=ppp0 client=192.0.2.10 "
                                        "address=10.0.0.20 account=\"alice\""},
        BadLine{"field_missing", kStamp +
                                     "session up: interface=ppp0 service=L2TP address=10.0.0.20 "
                                     "account=\"alice\""},
        BadLine{"two_blanks", kStamp + "session up: interface=ppp0  service=L2TP client=192.0.2.10 "
                                       "address=10.0.0.20 account=\"alice\""},
        BadLine{"empty_value", kStamp + "session up: interface= service=L2TP client=192.0.2.10 "
                                        "address=10.0.0.20 account=\"alice\""},
        BadLine{"unknown_service", kStamp +
                                       "session up: interface=ppp0 service=SSTP client=192.0.2.10 "
                                       "address=10.0.0.20 account=\"alice\""},
        BadLine{"account_unquoted", kStamp + "session up: interface=ppp0 service=L2TP "
                                             "client=192.0.2.10 address=10.0.0.20 account=alice"},
        BadLine{"account_unterminated", kStamp + "session up: interface=ppp0 service=L2TP "
                                                 "client=192.0.2.10 address=10.0.0.20 "
                                                 "account=\"alice"},
        BadLine{"bare_quote_inside", kStamp + "session up: interface=ppp0 service=L2TP "
                                              "client=192.0.2.10 address=10.0.0.20 "
                                              "account=\"al\"ice\""},
        BadLine{"unknown_escape", kStamp + "session up: interface=ppp0 service=L2TP "
                                           "client=192.0.2.10 address=10.0.0.20 "
                                           "account=\"al\\x41ice\""},
        BadLine{"octal_out_of_range", kStamp + "session up: interface=ppp0 service=L2TP "
                                               "client=192.0.2.10 address=10.0.0.20 "
                                               "account=\"\\400\""},
        BadLine{"short_octal", kStamp + "session up: interface=ppp0 service=L2TP "
                                        "client=192.0.2.10 address=10.0.0.20 account=\"\\01\""},
        BadLine{"raw_control_character", kStamp + "session up: interface=ppp0 service=L2TP "
                                                  "client=192.0.2.10 address=10.0.0.20 "
                                                  "account=\"al\tice\""},
        BadLine{"trailing_text", kStamp + "session up: " + kFields + " extra"},
        BadLine{"cut_short", (kStamp + "session up: " + kFields).substr(0, 80)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace serverlog
