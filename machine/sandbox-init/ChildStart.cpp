/*
 * Starts programs by fork and exec, and reports failures as prefixed lines on standard error.
 */
#include "machine/sandbox-init/ChildStart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sandbox {

void say(const char* format, ...) {
    std::fputs("sandbox-init: ", stderr);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fputc('\n', stderr);
}

pid_t startChild(char* const* command, const sigset_t& childMask) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The signal mask survives execvp, so without this the program would start with its
        // parent's signals blocked.
        sigprocmask(SIG_SETMASK, &childMask, nullptr);
        execvp(command[0], command);
        say("cannot run %s: %s", command[0], std::strerror(errno));
        // The parent still got a valid pid; it learns of this failure as exit status 127.
        _exit(127);
    }
    if (pid < 0) say("cannot start %s: %s", command[0], std::strerror(errno));
    return pid;
}

}  // namespace sandbox
