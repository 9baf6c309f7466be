// The wire format between the application and its privileged helper, over a Unix stream socket.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace exec::helper {

// A request is one tool run: the tool's absolute path, then its arguments. The reply carries a
// status (0, or the errno of a tool that could not be started) and, on success, the read end of
// the tool's standard output as a passed descriptor. The helper's first message, before any
// request, is a reply with status 0 and no descriptor: it runs with administrator rights.
struct Reply {
    int error = 0;
    int outputFd = -1;  // owned by the receiver; -1 when none came
};

// The longest request accepted, tool path and arguments together: far beyond any command line.
inline constexpr std::size_t kMaxRequestBytes = 1 << 20;

bool sendRequest(int socket, const std::vector<std::string>& toolAndArguments);
// nullopt at the end of the channel or on a malformed request.
std::optional<std::vector<std::string>> receiveRequest(int socket);

// `outputFd` -1 sends no descriptor.
bool sendReply(int socket, int error, int outputFd);
// nullopt at the end of the channel or on a malformed reply.
std::optional<Reply> receiveReply(int socket);

}  // namespace exec::helper
