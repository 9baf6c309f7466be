// The lines vpnd takes from the syslog(3) messages of pptpd and pptpctrl.
#include "machine/vpnd/SyslogCapture.h"

#include <gtest/gtest.h>

namespace machine_test {
namespace {

struct MessageCase {
    const char* message;
    std::optional<std::string> line;
};

void PrintTo(const MessageCase& message, std::ostream* out) { *out << message.message; }

class SyslogLineTest : public testing::TestWithParam<MessageCase> {};

TEST_P(SyslogLineTest, DropsThePriorityAndTimeStampAndPppdsOwnLines) {
    EXPECT_EQ(vpnd::syslogLine(GetParam().message), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SyslogLineTest,
    testing::Values(
        MessageCase{"<30>Jan  1 02:03:04 pptpd[1]: MGR: Manager process started",
                    "pptpd[1]: MGR: Manager process started"},
        MessageCase{"<27>Dec 31 23:59:59 pptpd[6]: CTRL: EOF or bad error reading ctrl packet",
                    "pptpd[6]: CTRL: EOF or bad error reading ctrl packet"},
        // Without a time stamp, or with none of that form, only the priority goes.
        MessageCase{"<30>pptpd[1]: MGR: x", "pptpd[1]: MGR: x"},
        MessageCase{"<30>not a time stamp: pptpd[1]", "not a time stamp: pptpd[1]"},
        MessageCase{"no header at all", "no header at all"},
        // pppd logs through its log file as well.
        MessageCase{"<30>Jan  1 02:03:04 pppd[9]: pppd 2.4.9 started by root", std::nullopt}));

}  // namespace
}  // namespace machine_test
