// privileged-helper: holds one authorization reference's administrator rights for the
// application, which starts it through pkexec with a private socket as its standard input and
// output. Each request over that socket is one tool run, answered at once with the tool's standard
// output; the helper ends with the channel, or after a while of no use, and with it the right.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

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

// A right unused for this long ends: the helper leaves, and the application's next administrator
// run asks for an administrator's password again. Five minutes, as an administrator's right
// lasts on a Mac.
constexpr int kIdleSecondsAtMost = 300;

// The idle time: kIdleSecondsAtMost, or a shorter one given as the only argument.
int idleSeconds(int argc, char** argv) {
    if (argc != 2) return kIdleSecondsAtMost;
    char* end = nullptr;
    const long seconds = std::strtol(argv[1], &end, 10);
    return *end == '\0' && seconds > 0 && seconds < kIdleSecondsAtMost ? static_cast<int>(seconds)
                                                                       : kIdleSecondsAtMost;
}

// True once a request begins to arrive or the channel ends; false after `seconds` of neither.
bool requestArrives(int channel, int seconds) {
    pollfd wait{.fd = channel, .events = POLLIN, .revents = 0};
    int ready = 0;
    do {
        ready = ::poll(&wait, 1, seconds * 1000);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!onPrivateChannel()) {
        std::fputs("privileged-helper: runs only for VPN Quillon, over its private channel\n",
                   stderr);
        return 2;
    }
    exec::helper::takeTheMachinesDefaults();
    constexpr int channel = STDIN_FILENO;
    if (!exec::helper::sendReply(channel, 0, -1)) return 1;
    const int idle = idleSeconds(argc, argv);
    while (requestArrives(channel, idle)) {
        const auto request = exec::helper::receiveRequest(channel);
        if (!request) break;
        exec::helper::reapEndedTools();
        const auto tool = exec::helper::launchTool(*request);
        // Handed back at once: the tool runs on, and only the application reads its output.
        const bool replied = exec::helper::sendReply(channel, tool.error, tool.outputFd);
        if (tool.outputFd >= 0) ::close(tool.outputFd);
        if (!replied) break;
    }
    return 0;
}
