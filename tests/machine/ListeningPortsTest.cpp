// Which ports the daemon counts as taken: before it starts its daemons (a taken one is refused)
// and while they come up (a daemon is ready once its ports are). Each case runs in a network
// namespace of its own, so that it meets no socket but its own and may use the daemons' ports.
#include "machine/vpnd/ListeningPorts.h"

#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace machine_test {
namespace {

using vpnd::Transport;

enum class Use { bind, listen, connect };

struct PortCase {
    const char* name;
    int family;
    int type;
    Use use;
    Transport asked;
    int askedPort;
    bool taken;
};

void PrintTo(const PortCase& portCase, std::ostream* out) { *out << portCase.name; }

constexpr int kPort = 1723;

class Socket {
  public:
    Socket(int family, int type) : fd_(::socket(family, type | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// The loopback address of `family` at `port`, IPv6 only for IPv6.
sockaddr_storage loopback(int family, int port) {
    sockaddr_storage address{};
    if (family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        in.sin_family = AF_INET;
        in.sin_port = htons(static_cast<uint16_t>(port));
        in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    } else {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<uint16_t>(port));
        in6.sin6_addr = in6addr_loopback;
    }
    return address;
}

// A new network namespace has its loopback down, without its addresses.
bool bringLoopbackUp() {
    const Socket control(AF_INET, SOCK_DGRAM);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (::ioctl(control.fd(), SIOCGIFFLAGS, &request) != 0) return false;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    return ::ioctl(control.fd(), SIOCSIFFLAGS, &request) == 0;
}

// Makes the case's socket, then asks about the port while the socket is open.
void checkInOwnNamespace(const PortCase& portCase) {
    if (::unshare(CLONE_NEWNET) != 0) {
        ADD_FAILURE() << "unshare(CLONE_NEWNET): " << std::strerror(errno);
        return;
    }
    ASSERT_TRUE(bringLoopbackUp()) << std::strerror(errno);
    const Socket socket(portCase.family, portCase.type);
    ASSERT_GE(socket.fd(), 0) << std::strerror(errno);
    const int yes = 1;
    if (portCase.family == AF_INET6) {
        ASSERT_EQ(::setsockopt(socket.fd(), IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes), 0);
    }
    const sockaddr_storage address = loopback(portCase.family, kPort);
    const auto* at = reinterpret_cast<const sockaddr*>(&address);
    const socklen_t length =
        portCase.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    ASSERT_EQ(::bind(socket.fd(), at, length), 0) << std::strerror(errno);
    if (portCase.use == Use::listen) {
        ASSERT_EQ(::listen(socket.fd(), 1), 0);
    }
    if (portCase.use == Use::connect) {
        const sockaddr_storage peer = loopback(portCase.family, kPort + 1);
        ASSERT_EQ(::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&peer), length), 0)
            << std::strerror(errno);
    }
    EXPECT_EQ(vpnd::isPortTaken(portCase.asked, portCase.askedPort), portCase.taken);
}

class ListeningPortsTest : public testing::TestWithParam<PortCase> {};

TEST_P(ListeningPortsTest, CountsOnlyListeningTcpAndBoundUdpSocketsOnThePort) {
    if (::geteuid() != 0) GTEST_SKIP() << "a network namespace of its own needs root";
    // A thread's namespace is its own: the test's process and its other cases keep the host's.
    std::thread([] { checkInOwnNamespace(GetParam()); }).join();
}

INSTANTIATE_TEST_SUITE_P(
    PortCases, ListeningPortsTest,
    testing::Values(
        PortCase{"TcpListener", AF_INET, SOCK_STREAM, Use::listen, Transport::tcp, kPort, true},
        PortCase{"TcpListenerOnIpv6Only", AF_INET6, SOCK_STREAM, Use::listen, Transport::tcp, kPort,
                 true},
        PortCase{"BoundUdpSocket", AF_INET, SOCK_DGRAM, Use::bind, Transport::udp, kPort, true},
        PortCase{"BoundUdpSocketOnIpv6Only", AF_INET6, SOCK_DGRAM, Use::bind, Transport::udp, kPort,
                 true},
        PortCase{"TcpSocketThatDoesNotListen", AF_INET, SOCK_STREAM, Use::bind, Transport::tcp,
                 kPort, false},
        PortCase{"ConnectedUdpSocket", AF_INET, SOCK_DGRAM, Use::connect, Transport::udp, kPort,
                 false},
        PortCase{"TcpListenerAskedForUdp", AF_INET, SOCK_STREAM, Use::listen, Transport::udp, kPort,
                 false},
        PortCase{"BoundUdpSocketAskedForTcp", AF_INET6, SOCK_DGRAM, Use::bind, Transport::tcp,
                 kPort, false},
        PortCase{"TcpListenerOnAnotherPort", AF_INET, SOCK_STREAM, Use::listen, Transport::tcp,
                 kPort - 1, false},
        PortCase{"BoundUdpSocketOnAnotherPort", AF_INET6, SOCK_DGRAM, Use::bind, Transport::udp,
                 kPort + 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace machine_test
