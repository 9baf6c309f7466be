#include "exec/auth/PolkitAuthorization.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "exec/privileged-helper/Channel.h"

extern char** environ;

namespace exec {

namespace {

// pkexec's exit statuses when it did not run the helper.
constexpr int kPkexecDismissed = 126;
constexpr int kPkexecNotAuthorized = 127;

bool isProgram(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

int waitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// pkexec, started directly by this process so that polkit checks this process, with `channel` as
// its standard input and output. -1 when it cannot be started.
pid_t spawnPkexec(const PrivilegedHelperCommand& command, int channel) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, channel, STDIN_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, channel, STDOUT_FILENO);
    // pkexec's own terminal agent would read the password from the terminal: this process is
    // the agent.
    char* argv[] = {const_cast<char*>(command.pkexec.c_str()),
                    const_cast<char*>("--disable-internal-agent"),
                    const_cast<char*>(command.helper.c_str()), nullptr};
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

}  // namespace

PolkitAuthorization::PolkitAuthorization(AuthenticationAgent& agent,
                                         PrivilegedHelperCommand command)
    : agent_(agent), command_(std::move(command)) {}

PolkitAuthorization::~PolkitAuthorization() {
    while (!helpers_.empty()) endHelper(helpers_.begin()->first);
}

OSStatus PolkitAuthorization::create(AuthorizationRef* authorization) {
    *authorization = refs_.issue();
    return errAuthorizationSuccess;
}

OSStatus PolkitAuthorization::executeWithPrivileges(AuthorizationRef authorization,
                                                    const char* pathToTool, AuthorizationFlags,
                                                    char* const* arguments,
                                                    std::FILE** communicationsPipe) {
    if (!refs_.isLive(authorization) || pathToTool == nullptr) return errAuthorizationInvalidRef;
    std::vector<std::string> toolAndArguments{pathToTool};
    for (char* const* argument = arguments; argument != nullptr && *argument != nullptr;
         ++argument) {
        toolAndArguments.emplace_back(*argument);
    }

    // A helper that has gone (killed from outside) took its right with it: ask again, once.
    for (bool fresh = false; !fresh;) {
        auto helper = helpers_.find(authorization);
        if (helper == helpers_.end()) {
            if (const OSStatus status = startHelper(authorization);
                status != errAuthorizationSuccess) {
                return status;
            }
            helper = helpers_.find(authorization);
            fresh = true;
        }
        if (auto status = runThroughHelper(helper->second, toolAndArguments, communicationsPipe)) {
            return *status;
        }
        endHelper(authorization);
    }
    return errAuthorizationToolExecuteFailure;
}

OSStatus PolkitAuthorization::free(AuthorizationRef authorization, AuthorizationFlags) {
    if (!refs_.release(authorization)) return errAuthorizationInvalidRef;
    endHelper(authorization);
    return errAuthorizationSuccess;
}

OSStatus PolkitAuthorization::startHelper(AuthorizationRef authorization) {
    if (!isProgram(command_.pkexec)) {
        agent_.reportUnavailable("polkit's pkexec is not installed at " + command_.pkexec + ".");
        return errAuthorizationInternal;
    }
    if (!isProgram(command_.helper)) {
        agent_.reportUnavailable("VPN Quillon's privileged helper is not installed at " +
                                 command_.helper + ".");
        return errAuthorizationInternal;
    }
    if (const auto why = agent_.ensureRegistered()) {
        agent_.reportUnavailable(*why);
        return errAuthorizationInternal;
    }

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        return errAuthorizationInternal;
    }
    const int channel = ends[0];
    const pid_t pkexec = spawnPkexec(command_, ends[1]);
    ::close(ends[1]);
    if (pkexec < 0) {
        ::close(channel);
        return errAuthorizationToolExecuteFailure;
    }

    const int begunBefore = agent_.authenticationsBegun();
    agent_.serveUntilReadable(channel);
    // The helper's first word, once pkexec has become it; the end of the channel when pkexec
    // gave up.
    const auto greeting = helper::receiveReply(channel);
    if (greeting && greeting->error == 0 && greeting->outputFd < 0) {
        helpers_.emplace(authorization, Helper{channel, pkexec});
        return errAuthorizationSuccess;
    }
    if (greeting && greeting->outputFd >= 0) ::close(greeting->outputFd);
    ::close(channel);
    const int exitStatus = waitForExit(pkexec);
    if (exitStatus == kPkexecDismissed) return errAuthorizationCanceled;
    // Nobody was asked, so nobody refused: the right cannot be had, and the user has been told why.
    if (exitStatus == kPkexecNotAuthorized && agent_.authenticationsBegun() == begunBefore) {
        agent_.reportUnavailable(
            "polkit refused without asking for a password: no authentication agent could serve "
            "VPN Quillon, or its polkit action is not installed.");
        return errAuthorizationInternal;
    }
    return errAuthorizationDenied;
}

std::optional<OSStatus> PolkitAuthorization::runThroughHelper(
    const Helper& helper, const std::vector<std::string>& toolAndArguments,
    std::FILE** communicationsPipe) {
    if (!helper::sendRequest(helper.channel, toolAndArguments)) return std::nullopt;
    const auto reply = helper::receiveReply(helper.channel);
    if (!reply) return std::nullopt;
    if (reply->error != 0 || reply->outputFd < 0) {
        if (reply->outputFd >= 0) ::close(reply->outputFd);
        return errAuthorizationToolExecuteFailure;
    }
    *communicationsPipe = ::fdopen(reply->outputFd, "r");
    if (*communicationsPipe == nullptr) {
        ::close(reply->outputFd);
        return errAuthorizationToolExecuteFailure;
    }
    return errAuthorizationSuccess;
}

void PolkitAuthorization::endHelper(AuthorizationRef authorization) {
    const auto helper = helpers_.find(authorization);
    if (helper == helpers_.end()) return;
    // The end of its channel is the helper's signal to leave.
    ::close(helper->second.channel);
    waitForExit(helper->second.pid);
    helpers_.erase(helper);
}

}  // namespace exec
