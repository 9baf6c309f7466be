#include "machine/startup-items/StartItems.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "foundation/SystemLog.h"
#include "machine/startup-items/ItemOwnership.h"
#include "machine/startup-items/StartOrder.h"

extern char** environ;

namespace startup {

namespace {

std::string outcome(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

}  // namespace

bool startItem(const StartupItem& item) {
    if (const auto why = untrustedPart(std::filesystem::path(item.script).parent_path().string())) {
        foundation::systemLog(item.name + " refused: " + *why);
        return false;
    }
    foundation::systemLog("Starting " + item.name + ": " + item.script + " start");
    char* const argv[] = {const_cast<char*>(item.script.c_str()), const_cast<char*>("start"),
                          nullptr};
    pid_t pid = 0;
    if (const int error =
            ::posix_spawn(&pid, item.script.c_str(), nullptr, nullptr, argv, environ)) {
        foundation::systemLog(item.name + " failed: cannot run " + item.script + ": " +
                              std::strerror(error));
        return false;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    foundation::systemLog(item.name + (started ? " started" : " failed: " + outcome(status)));
    return started;
}

int startInstalledItems(const std::string& folder) {
    int failed = 0;
    for (const StartupItem& item : startOrder(installedStartupItems(folder))) {
        if (!startItem(item)) ++failed;
    }
    return failed;
}

}  // namespace startup
