#include "machine/sandbox-init/SystemServices.h"
#include "machine/sandbox-init/ChildStart.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <vector>

namespace sandbox {
namespace {

constexpr const char* kBusFolder = "/run/dbus";
// Left over from the previous boot, in the machine's copy of /run; the bus refuses to start over
// it.
constexpr const char* kBusPidFile = "/run/dbus/pid";

pid_t start(std::initializer_list<const char*> command, const sigset_t& childMask) {
    std::vector<char*> argv;
    for (const char* word : command) argv.push_back(const_cast<char*>(word));
    argv.push_back(nullptr);
    return startChild(argv.data(), childMask);
}

// Runs `command` to its end; true when it succeeded.
bool run(std::initializer_list<const char*> command, const sigset_t& childMask) {
    const pid_t pid = start(command, childMask);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void startSystemServices(const sigset_t& childMask) {
    mkdir(kBusFolder, 0755);
    unlink(kBusPidFile);
    // With --fork the bus's first process ends once the bus listens.
    if (!run({"/usr/bin/dbus-daemon", "--system", "--fork"}, childMask)) {
        say("the system D-Bus did not start: no polkit either");
        return;
    }
    if (start({"/usr/lib/polkit-1/polkitd", "--no-debug"}, childMask) < 0 ||
        !run(
            {"/usr/bin/gdbus", "wait", "--system", "--timeout", "10", "org.freedesktop.PolicyKit1"},
            childMask)) {
        say("polkitd does not serve on the system bus");
    }
}

}  // namespace sandbox
