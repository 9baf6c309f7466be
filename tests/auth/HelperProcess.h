// The privileged helper started by the test itself over a channel of its own, as the application
// starts it through pkexec.
#pragma once

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "exec/privileged-helper/Channel.h"

namespace authtest {

class HelperProcess {
  public:
    HelperProcess() = default;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;
    ~HelperProcess() {
        if (channel_ >= 0) ::close(channel_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    // Starts it with `arguments`, first running `prepare` in the child (false: no start), and
    // waits for its greeting; false when none came.
    bool start(const std::vector<std::string>& arguments = {},
               const std::function<bool()>& prepare = {}) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
        pid_ = ::fork();
        if (pid_ == 0) {
            if ((prepare && !prepare()) || ::dup2(ends[1], STDIN_FILENO) < 0 ||
                ::dup2(ends[1], STDOUT_FILENO) < 0) {
                ::_exit(126);
            }
            std::vector<char*> argv{const_cast<char*>(QUILLON_PRIVILEGED_HELPER)};
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(ends[1]);
        channel_ = ends[0];
        return pid_ > 0 && exec::helper::receiveReply(channel_).has_value();
    }

    // The tool's standard output, read to its end.
    std::string run(const std::vector<std::string>& toolAndArguments) const {
        if (!exec::helper::sendRequest(channel_, toolAndArguments)) return "<not sent>";
        const auto reply = exec::helper::receiveReply(channel_);
        if (!reply || reply->outputFd < 0) return "<not started>";
        std::string output;
        char buffer[512];
        for (ssize_t count; (count = ::read(reply->outputFd, buffer, sizeof buffer)) > 0;) {
            output.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(reply->outputFd);
        return output;
    }

    int channel() const { return channel_; }

    // Waits for the helper's end; its exit status, -1 when it did not exit.
    int exitStatus() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int channel_ = -1;
};

}  // namespace authtest
