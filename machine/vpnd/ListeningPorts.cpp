#include "machine/vpnd/ListeningPorts.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vpnd {

namespace {

// The socket states of include/net/tcp_states.h.
constexpr unsigned kListen = 10;
constexpr unsigned kClose = 7;  // what a bound, unconnected UDP socket shows

[[noreturn]] void throwSystemError(int error) {
    throw std::system_error(error, std::generic_category(), "list the sockets");
}

class DiagSocket {
  public:
    DiagSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
        if (fd_ < 0) throwSystemError(errno);
    }
    ~DiagSocket() { ::close(fd_); }
    DiagSocket(const DiagSocket&) = delete;
    DiagSocket& operator=(const DiagSocket&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

// Asks for the sockets of one family, protocol and state on one local port: the kernel itself
// skips the others (a TCP dump asked only for listeners walks only the listening table, where
// /proc/net/tcp walks every bucket of the host's connection table).
void list(int family, int protocol, unsigned state, int port, std::vector<PortSocket>& found) {
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.request.sdiag_family = static_cast<__u8>(family);
    message.request.sdiag_protocol = static_cast<__u8>(protocol);
    message.request.idiag_states = 1U << state;
    message.request.id.idiag_sport = htons(static_cast<uint16_t>(port));

    const DiagSocket diag;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        throwSystemError(errno);
    }
    alignas(nlmsghdr) char buffer[8192];
    for (;;) {
        const ssize_t received = ::recv(diag.fd(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            throwSystemError(errno);
        }
        auto length = static_cast<unsigned>(received);
        for (auto* reply = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(reply, length);
             reply = NLMSG_NEXT(reply, length)) {
            if (reply->nlmsg_type == NLMSG_DONE) return;
            if (reply->nlmsg_type == NLMSG_ERROR) {
                throwSystemError(-static_cast<nlmsgerr*>(NLMSG_DATA(reply))->error);
            }
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(reply));
            if (ntohs(socket->id.idiag_sport) == port && socket->idiag_state == state) {
                found.push_back({socket->idiag_uid, socket->idiag_inode});
            }
        }
    }
}

}  // namespace

std::vector<PortSocket> socketsTaking(Transport transport, int port) {
    const int protocol = transport == Transport::udp ? IPPROTO_UDP : IPPROTO_TCP;
    const unsigned state = transport == Transport::udp ? kClose : kListen;
    std::vector<PortSocket> found;
    list(AF_INET, protocol, state, port, found);
    list(AF_INET6, protocol, state, port, found);
    return found;
}

bool isPortTaken(Transport transport, int port) { return !socketsTaking(transport, port).empty(); }

}  // namespace vpnd
