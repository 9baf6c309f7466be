#include "exec/ShellRunners.h"

#include <unistd.h>

#include "exec/ProcessSpawn.h"
#include "exec/Utf8.h"
#include "foundation/FileContents.h"

namespace exec {

namespace {

constexpr const char* kShell = "/bin/sh";

}  // namespace

std::optional<std::string> runShellLineAsUser(const std::string& line) {
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>(line.c_str()), nullptr};
    // The end of the output ends the run, even while the shell goes on: it is nobody's child, so
    // nothing waits for it and nothing is left to reap.
    const auto outputFd = spawnOrphanWithOutputPipe(kShell, arguments);
    if (!outputFd) return std::nullopt;
    std::optional<std::string> output = foundation::readToEnd(*outputFd);
    ::close(*outputFd);
    if (!output || !isValidUtf8(*output)) return std::nullopt;
    return output;
}

std::optional<std::string> runShellLineWithPrivileges(AuthorizationServices& services,
                                                      AuthorizationRef authorization,
                                                      const std::string& line, OSStatus& status) {
    std::string result;
    char* arguments[] = {const_cast<char*>("-c"), const_cast<char*>(line.c_str()), nullptr};
    std::FILE* stream = nullptr;
    status = services.executeWithPrivileges(authorization, kShell, kAuthorizationFlagDefaults,
                                            arguments, &stream);
    if (status == errAuthorizationSuccess && stream != nullptr) {
        char buffer[1000];
        while (std::fgets(buffer, sizeof buffer, stream) != nullptr) result += buffer;
    }
    if (stream != nullptr) std::fclose(stream);
    if (status != errAuthorizationSuccess) return std::nullopt;
    return result;
}

}  // namespace exec
