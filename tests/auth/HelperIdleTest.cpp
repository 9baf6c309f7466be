// A right that goes unused ends: the privileged helper serves requests as they come, and leaves,
// closing its channel, once none has come for its idle time.
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include "tests/auth/HelperProcess.h"

namespace {

TEST(HelperIdle, ServesAtOnceThenLeavesOnceUnused) {
    authtest::HelperProcess helper;
    ASSERT_TRUE(helper.start({"1"}));
    EXPECT_EQ(helper.run({"/bin/echo", "served"}), "served\n");

    // The channel ends by itself: no request, and the helper's end is closed. The timeout is a
    // bound for a helper that stays, not a measure.
    const timeval bound{.tv_sec = 30, .tv_usec = 0};
    ASSERT_EQ(::setsockopt(helper.channel(), SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound), 0);
    char byte = 0;
    ASSERT_EQ(::recv(helper.channel(), &byte, 1, 0), 0);
    EXPECT_EQ(helper.exitStatus(), 0);
}

}  // namespace
