/*
 * Frames requests as a four-byte length followed by NUL-terminated words, and replies as a
 * four-byte status that may carry a descriptor as ancillary data. A stream socket keeps no message
 * boundaries, so both ends must send and receive in the same order, and a failed call leaves no
 * way to find the next message. The integers travel in host byte order, which suits a Unix socket
 * because both ends are on one machine.
 */
#include "exec/privileged-helper/Channel.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace exec::helper {

namespace {

// Loops because the socket may take only part of the data. MSG_NOSIGNAL makes a closed peer an
// error return here; a SIGPIPE would by default end the process.
bool sendAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// An end of stream before `size` bytes gives false as well, so a caller does not act on a partly
// filled buffer.
bool receiveAll(int socket, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t received = ::recv(socket, data, size, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        data += received;
        size -= static_cast<std::size_t>(received);
    }
    return true;
}

}  // namespace

// {"/bin/ls", "-l"} becomes a payload of 8 + 3 = 11 bytes, 15 with the length. A word must not
// contain a NUL itself, as the receiver would split it there.
bool sendRequest(int socket, const std::vector<std::string>& toolAndArguments) {
    std::string payload;
    for (const std::string& word : toolAndArguments) {
        payload += word;
        payload += '\0';
    }
    if (payload.size() > kMaxRequestBytes) return false;
    const auto size = static_cast<std::uint32_t>(payload.size());
    std::string message(reinterpret_cast<const char*>(&size), sizeof size);
    message += payload;
    return sendAll(socket, message.data(), message.size());
}

std::optional<std::vector<std::string>> receiveRequest(int socket) {
    std::uint32_t size = 0;
    if (!receiveAll(socket, reinterpret_cast<char*>(&size), sizeof size)) return std::nullopt;
    // Checked before the payload is allocated, so the peer's number cannot ask for more than the
    // limit. Refusing zero also keeps back() below valid.
    if (size == 0 || size > kMaxRequestBytes) return std::nullopt;
    std::string payload(size, '\0');
    if (!receiveAll(socket, payload.data(), payload.size())) return std::nullopt;
    // With a NUL at the very end, each find below succeeds and `end` is never npos. Two NULs in a
    // row give an empty word, so empty arguments survive.
    if (payload.back() != '\0') return std::nullopt;
    std::vector<std::string> words;
    for (std::size_t start = 0; start < payload.size();) {
        const std::size_t end = payload.find('\0', start);
        words.push_back(payload.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The status doubles as the ordinary data that a stream socket needs to carry a descriptor. The
// receiver gets a duplicate, so the caller still has to close its own `outputFd`.
bool sendReply(int socket, int error, int outputFd) {
    const std::int32_t status = error;
    iovec data{const_cast<std::int32_t*>(&status), sizeof status};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (outputFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &outputFd, sizeof(int));
    }
    ssize_t sent;
    do {
        sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(sizeof status);
}

std::optional<Reply> receiveReply(int socket) {
    std::int32_t status = 0;
    iovec data{&status, sizeof status};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    // Zeroed so that, if recvmsg fails and leaves the control length as set here, the loop below
    // finds no descriptor header in it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do {
        // MSG_CMSG_CLOEXEC marks the descriptor as it arrives, leaving no moment in which a child
        // started by another thread could inherit it.
        received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    } while (received < 0 && errno == EINTR);

    Reply reply;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int))) {
            std::memcpy(&reply.outputFd, CMSG_DATA(header), sizeof(int));
        }
    }
    const bool whole =
        received == static_cast<ssize_t>(sizeof status) && (message.msg_flags & MSG_CTRUNC) == 0;
    // A descriptor may have arrived even though the message is unusable; it is closed here because
    // the caller gets no Reply to own it.
    if (!whole) {
        if (reply.outputFd >= 0) ::close(reply.outputFd);
        return std::nullopt;
    }
    reply.error = status;
    return reply;
}

}  // namespace exec::helper
