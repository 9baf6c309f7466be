// The wire format between the application and its privileged helper: what goes over, whole, and
// what is refused.
#include "exec/privileged-helper/Channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace authtest {
namespace {

using ::testing::ElementsAre;

class Channel : public ::testing::Test {
  protected:
    Channel() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0); }
    ~Channel() override {
        for (int end : ends) ::close(end);
    }

    int ends[2] = {-1, -1};
};

// Small enough for the socket's buffer, so that one thread can write it before reading it.
TEST_F(Channel, ARequestArrivesWordForWordEmptyAndLongWordsIncluded) {
    const std::vector<std::string> request{"/bin/sh", "-c", "", std::string(50'000, 'x'),
                                           "a b\n'c'"};
    ASSERT_TRUE(exec::helper::sendRequest(ends[0], request));
    EXPECT_EQ(exec::helper::receiveRequest(ends[1]), request);
}

TEST_F(Channel, AReplyCarriesItsStatusAndAWorkingDescriptor) {
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    ASSERT_TRUE(exec::helper::sendReply(ends[1], 0, pipe[0]));
    ::close(pipe[0]);
    ASSERT_TRUE(exec::helper::sendReply(ends[1], 2, -1));

    const auto withOutput = exec::helper::receiveReply(ends[0]);
    ASSERT_TRUE(withOutput.has_value());
    EXPECT_EQ(withOutput->error, 0);
    ASSERT_GE(withOutput->outputFd, 0);
    ASSERT_EQ(::write(pipe[1], "out", 3), 3);
    ::close(pipe[1]);
    char read[8] = {};
    EXPECT_EQ(::read(withOutput->outputFd, read, sizeof read), 3);
    EXPECT_STREQ(read, "out");
    ::close(withOutput->outputFd);

    const auto refused = exec::helper::receiveReply(ends[0]);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->error, 2);
    EXPECT_EQ(refused->outputFd, -1);
}

// What the other end may write that is no request: each ends the channel's reading.
struct Malformed {
    const char* name;
    std::string bytes;
};

class MalformedRequest : public Channel, public ::testing::WithParamInterface<Malformed> {};

std::string sized(std::uint32_t size, const std::string& payload) {
    return std::string(reinterpret_cast<const char*>(&size), sizeof size) + payload;
}

TEST_P(MalformedRequest, IsRefused) {
    const std::string& bytes = GetParam().bytes;
    ASSERT_EQ(::write(ends[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::shutdown(ends[0], SHUT_WR);
    EXPECT_EQ(exec::helper::receiveRequest(ends[1]), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRequest,
    ::testing::Values(Malformed{"Nothing", ""}, Malformed{"HalfASize", "\x05\x00"},
                      Malformed{"Empty", sized(0, "")},
                      Malformed{"Oversized", sized(exec::helper::kMaxRequestBytes + 1, "x")},
                      Malformed{"CutShort", sized(10, std::string("ab\0", 3))},
                      Malformed{"UnterminatedWord", sized(3, "abc")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Channel, TheEndOfTheChannelIsNoReply) {
    ::close(ends[1]);
    ends[1] = -1;
    EXPECT_EQ(exec::helper::receiveReply(ends[0]), std::nullopt);
}

}  // namespace
}  // namespace authtest
