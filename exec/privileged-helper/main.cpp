// privileged-helper: holds one authorization reference's administrator rights for the
// application, which starts it through pkexec with a private socket as its standard input and
// output. Each request over that socket is one tool run, answered at once with the tool's standard
// output; the helper ends with the channel, and with it the right.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "exec/privileged-helper/Channel.h"
#include "exec/privileged-helper/DefaultProcessState.h"
#include "exec/privileged-helper/ToolLaunch.h"

namespace {

// Standard input and output must be one and the same Unix stream socket: the channel that the
// application made for this helper alone. Anything else was not started by it.
bool onPrivateChannel() {
    struct stat input {};
    struct stat output {};
    if (::fstat(STDIN_FILENO, &input) != 0 || ::fstat(STDOUT_FILENO, &output) != 0) return false;
    if (!S_ISSOCK(input.st_mode) || input.st_ino != output.st_ino || input.st_dev != output.st_dev)
        return false;
    int type = 0;
    socklen_t length = sizeof type;
    sockaddr_storage address{};
    socklen_t addressLength = sizeof address;
    return ::getsockopt(STDIN_FILENO, SOL_SOCKET, SO_TYPE, &type, &length) == 0 &&
           type == SOCK_STREAM &&
           ::getsockname(STDIN_FILENO, reinterpret_cast<sockaddr*>(&address), &addressLength) ==
               0 &&
           address.ss_family == AF_UNIX;
}

}  // namespace

int main() {
    if (!onPrivateChannel()) {
        std::fputs("privileged-helper: runs only for VPN Quillon, over its private channel\n",
                   stderr);
        return 2;
    }
    exec::helper::takeTheMachinesDefaults();
    constexpr int channel = STDIN_FILENO;
    if (!exec::helper::sendReply(channel, 0, -1)) return 1;
    while (auto request = exec::helper::receiveRequest(channel)) {
        exec::helper::reapEndedTools();
        const auto tool = exec::helper::launchTool(*request);
        // Handed back at once: the tool runs on, and only the application reads its output.
        const bool replied = exec::helper::sendReply(channel, tool.error, tool.outputFd);
        if (tool.outputFd >= 0) ::close(tool.outputFd);
        if (!replied) break;
    }
    return 0;
}
